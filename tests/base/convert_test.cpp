/*
 * Checks which texts count as numbers and how numbers are written as text. A refused integer gives
 * no value, an error or the caller's default, depending on the function. The decimal separator is
 * passed in with each call, and the last test sends values out and back with the same one.
 */
#include "base/convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/cp932.h"
#include "base/error.h"
#include "support/test_support.h"

// Hex digits fill all 32 bits, so $80000008 wraps to 2147483656 - 4294967296 = -2147483640.
// Decimal digits may not pass 2147483647 even after a minus sign, which is why -2147483648 is
// refused.
TEST(IntegerSyntax, Table) {
  struct Case {
    const char* text;
    std::optional<std::int32_t> value;
  } cases[] = {
      {"30", 30},
      {" 30", 30},
      {"+30", 30},
      {"030", 30},
      {"$1E", 30},
      {"$1e", 30},
      {"-5", -5},
      {"20000", 20000},
      {"2147483647", 2147483647},
      {"-2147483647", -2147483647},
      {"$FFFFFFFF", -1},
      {"$80000008", -2147483640},
      {"$000000001", 1},
      {"", {}},
      {"   ", {}},
      {"abc", {}},
      {"30 ", {}},
      {"1,000", {}},
      {"1.5", {}},
      {"$", {}},
      {"-$10", {}},
      {"+", {}},
      {"2147483648", {}},
      {"-2147483648", {}},
      {"$100000000", {}},
      {"\t5", {}},
      {"0x10", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(base::parse_integer(c.text), c.value) << '"' << c.text << '"';
}

TEST(IntegerSyntax, StrictRaisesWithTheText) {
  EXPECT_ERROR(base::str_to_int("1,000"), base::sj("'1,000' は整数ではありません"));
}

TEST(IntegerRule, SettingsFileTable) {
  struct Case {
    const char* text;
    std::int32_t value;
  } cases[] = {
      {"0x1C", 28}, {"0X1c", 28}, {"$1c", 28},
      {"0x", 9},    {"-0x10", 9}, {" 12", 12},
      {"12pt", 9},  {"", 9},      {"0x80000008", -2147483640},
      {" 0x1C", 9},
  };
  // No accepted row yields 9, so a 9 here means the text was refused and the default came back.
  for (const auto& c : cases) EXPECT_EQ(base::str_to_int_def(c.text, 9), c.value) << '"' << c.text << '"';
}

TEST(NumberRule, AcceptedUnderEachSeparator) {
  struct Case {
    const char* text;
    char sep;
    double value;
  } cases[] = {
      {"36281", '.', 36281}, {"36281", ',', 36281}, {"36281.75", '.', 36281.75}, {"36281,5", ',', 36281.5},
      {" +12 ", '.', 12},    {"-3.5", '.', -3.5},   {"1e3", '.', 1000},          {"1.5E-2", '.', 0.015},
      {".5", '.', 0.5},      {"5.", '.', 5},        {"1e-400", '.', 0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(base::str_to_float(c.text, c.sep), c.value) << c.text;
}

// Overflow is an error, while the underflowing 1e-400 above is accepted as 0.
TEST(NumberRule, RejectedTexts) {
  struct Case {
    const char* text;
    char sep;
  } cases[] = {
      {"", '.'},    {"abc", '.'}, {"36281.5", ','}, {"1e", '.'},   {"e5", '.'},
      {"1 2", '.'}, {"--1", '.'}, {"1e999", '.'},   {"0x10", '.'}, {"12pt", '.'},
  };
  for (const auto& c : cases)
    EXPECT_ERROR(base::str_to_float(c.text, c.sep), base::fill(base::sj("'%s' は浮動小数点数ではありません"), c.text));
}

// Fifteen significant digits are kept: 0.1 + 0.2 loses its trailing error, and 1e15, which needs
// sixteen, switches to an exponent.
TEST(GeneralFormat, Table) {
  struct Case {
    double value;
    char sep;
    const char* text;
  } cases[] = {
      {36281, '.', "36281"},
      {-109205, '.', "-109205"},
      {36281.5, ',', "36281,5"},
      {46370.4236111111, '.', "46370.4236111111"},
      {0.1 + 0.2, '.', "0.3"},
      {0.00001, '.', "0.00001"},
      {0.000001, '.', "1E-6"},
      {1e15, '.', "1E15"},
      {123456789012345, '.', "123456789012345"},
      {0, '.', "0"},
  };
  for (const auto& c : cases) EXPECT_EQ(base::float_to_str(c.value, c.sep), c.text);
}

// Rounding to fifteen digits costs at most 5e-15 of the value, so the bound is relative.
TEST(GeneralFormat, RoundTripsThroughTheNumberRule) {
  for (double v : {36281.0, 36281.123456789, -0.5, 2958465.999988426})
    EXPECT_NEAR(base::str_to_float(base::float_to_str(v, ','), ','), v, std::abs(v) * 1e-14);
}
