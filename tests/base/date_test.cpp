/*
 * Checks that a date becomes a count of days from 30 December 1899, negative before it, with the
 * time of day as the fraction: 18:00 adds 0.75.
 */
#include "base/date.h"

#include <gtest/gtest.h>

TEST(DateValue, Table) {
  EXPECT_EQ(base::encode_date(1899, 12, 30), 0);
  EXPECT_EQ(base::encode_date(1999, 5, 1), 36281);
  EXPECT_EQ(base::encode_date(1999, 2, 12), 36203);
  EXPECT_EQ(base::encode_date(1601, 1, 1), -109205);
  EXPECT_EQ(base::encode_date(9999, 12, 31), 2958465);
  EXPECT_EQ(base::encode_date(2000, 3, 1), 36586);  // after a leap day of a century year
  EXPECT_DOUBLE_EQ(base::to_date_value({1999, 5, 1, 18, 0, 0, 0}), 36281.75);
  EXPECT_DOUBLE_EQ(base::encode_time(0, 0, 0, 1), 1.0 / 86400000.0);
}
