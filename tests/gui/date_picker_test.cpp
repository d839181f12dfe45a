/*
 * Checks the date picker's conversion between day counts and calendar dates, its long date text
 * and its arrow keys. Day counts are doubles with day 0 at 1899-12-30, so earlier dates are
 * negative. The conversion is tested on its own first; the later tests set a day count and read
 * back the text or the count.
 */
#include "gui/date_picker.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

namespace {
constexpr double kFirst = -109205;  // 1601-01-01
constexpr double kLast = 2958465;   // 9999-12-31
}  // namespace

TEST(DatePicker, DayCounts) {
  // The fraction of a count is a time of day and is dropped: 36281.75 gives 1999-05-01, and that
  // date gives back 36281.
  struct Case {
    double day;
    QDate date;
  } cases[] = {{0, {1899, 12, 30}},  {36281, {1999, 5, 1}},  {36281.75, {1999, 5, 1}},
               {-1, {1899, 12, 29}}, {kFirst, {1601, 1, 1}}, {kLast, {9999, 12, 31}}};
  for (const auto& c : cases) {
    EXPECT_EQ(gui::DatePicker::to_qdate(c.day), c.date) << c.day;
    EXPECT_EQ(gui::DatePicker::from_qdate(c.date), static_cast<std::int32_t>(c.day));
  }
}

TEST(DatePicker, LongDateWithoutWeekdayOrTime) {
  struct Case {
    QLocale locale;
    const char* shown;
  } cases[] = {
      {QLocale(QLocale::Japanese, QLocale::Japan), "1999年5月1日"},
      {QLocale(QLocale::English, QLocale::UnitedStates), "May 1, 1999"},
      {QLocale(QLocale::German, QLocale::Germany), "1. Mai 1999"},
  };
  for (const auto& c : cases) {
    gui::DatePicker picker(nullptr, c.locale);
    picker.SetDate(36281);
    EXPECT_EQ(picker.text(), QString::fromUtf8(c.shown));
    EXPECT_FALSE(picker.calendarPopup());
    EXPECT_EQ(picker.displayedSections() & QDateTimeEdit::TimeSections_Mask, 0);
  }
}

TEST(DatePicker, ArrowKeysStepWithinTheRange) {
  struct Case {
    double day;
    Qt::Key key;
    double after;
  } cases[] = {{36281, Qt::Key_Up, 36282},
               {36285, Qt::Key_Down, 36284},
               {kLast, Qt::Key_Up, kLast},
               {kFirst, Qt::Key_Down, kFirst}};
  for (const auto& c : cases) {
    gui::DatePicker picker(nullptr, QLocale(QLocale::Japanese, QLocale::Japan));
    picker.set_range(kFirst, kLast);
    picker.SetDate(c.day);
    // The arrow keys step the current section, so the day must be selected: in the month or year
    // section one key press would move the date further than one day.
    picker.setCurrentSection(QDateTimeEdit::DaySection);
    QTest::keyClick(&picker, c.key);
    EXPECT_EQ(picker.Date(), c.after) << c.day;
  }
  gui::DatePicker picker(nullptr);
  picker.set_range(kFirst, kLast);
  picker.SetDate(kFirst - 5);  // outside the range: held at its end
  EXPECT_EQ(picker.Date(), kFirst);
}
