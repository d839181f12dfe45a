/*
 * Checks the countdown text against fixed moments around 1 May 1999, so the real clock plays no
 * part. The first two tests hand the memorial day, the moment and three texts straight to
 * CountdownMessage; the last goes through CurrentMessage, which takes the same inputs from the
 * current form and the fake clock.
 */
#include "core/countdown.h"

#include <gtest/gtest.h>

#include "base/cp932.h"
#include "base/date.h"
#include "base/error.h"
#include "settings/formMain.h"
#include "support/holder.h"
#include "support/test_support.h"

namespace {

const double kToday = base::encode_date(1999, 5, 1);

double at(int h, int m, int s, int ms) { return kToday + base::encode_time(h, m, s, ms); }

std::string message(double memorial, double now) {
  return CountdownMessage(memorial, now, base::sj("残り%d日"), base::sj("当日"), base::sj("%d日経過"));
}

}  // namespace

TEST(Countdown, WorkedExamples) {
  // A day counts as past only after its closing midnight: yesterday at 0:00:00.000 still gives the
  // day's own text, and one millisecond later gives 1. The two far dates differ by one day because
  // 2000 was a leap year and 1900 was not.
  struct Case {
    double memorial, now;
    const char* caption;  // UTF-8
  } cases[] = {
      {kToday + 1, at(10, 0, 0, 0), "残り1日"},
      {kToday + 1, at(23, 59, 59, 999), "残り1日"},
      {kToday + 10, at(0, 0, 0, 0), "残り10日"},
      {kToday + 10, at(18, 0, 0, 0), "残り10日"},
      {kToday + 10, at(23, 59, 59, 999), "残り10日"},
      {kToday, at(0, 0, 0, 0), "当日"},
      {kToday, at(12, 0, 0, 0), "当日"},
      {kToday, at(23, 59, 59, 999), "当日"},
      {kToday - 1, at(0, 0, 0, 0), "当日"},
      {kToday - 1, at(0, 0, 0, 1), "1日経過"},
      {kToday - 5, at(0, 0, 0, 0), "5日経過"},
      {kToday - 5, at(12, 0, 0, 0), "5日経過"},
      {static_cast<double>(base::encode_date(2099, 5, 1)), at(12, 0, 0, 0), "残り36525日"},
      {static_cast<double>(base::encode_date(1899, 5, 1)), at(12, 0, 0, 0), "36524日経過"},
  };
  for (const auto& c : cases) EXPECT_EQ(message(c.memorial, c.now), base::sj(c.caption)) << c.caption;
}

TEST(Countdown, OnlyTheBranchInUseIsFormatted) {
  const std::string bad = "%s";
  EXPECT_EQ(CountdownMessage(kToday + 1, at(10, 0, 0, 0), "%d", "%d", bad), "1");
  // The day's own text is returned as it stands, so "%d" comes back unreplaced.
  EXPECT_EQ(CountdownMessage(kToday, at(10, 0, 0, 0), bad, "%d", bad), "%d");
  EXPECT_EQ(CountdownMessage(kToday + 3, at(10, 0, 0, 0), base::sj("もうすぐ"), "", ""), base::sj("もうすぐ"));
  EXPECT_THROW(CountdownMessage(kToday - 2, at(10, 0, 0, 0), "%d", "%d", bad), base::Error);
}

TEST(Countdown, CurrentMessageReadsHolderAndClock) {
  testing_support::FakeSystem clock;
  clock.time = {1999, 5, 1, 23, 59, 59, 999};
  TMainForm form;
  testing_support::HolderScope uses_form(form);
  form.MemorialDate.SetDate(kToday + 3);
  form.LabelText = base::sj("あと%d日");
  form.MessageText = base::sj("当日");
  form.PastMessageText = "%s";
  EXPECT_EQ(CurrentMessage(), base::sj("あと3日"));
  // The memorial day is 4 May, so this is one millisecond past its end and the unusable past text
  // is reached.
  clock.time = {1999, 5, 5, 0, 0, 0, 1};
  EXPECT_THROW(CurrentMessage(), base::Error);
}
