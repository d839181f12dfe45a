#include "gui/message_box.h"

#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>

#include "base/cp932.h"
#include "gui/timer.h"
#include "support/qt_support.h"

using base::sj;
using testing_support::answer_next_box;
using testing_support::SeenBox;

TEST(MessageBox, WarningAndErrorKinds) {
  SeenBox seen{};
  answer_next_box(seen);
  gui::warning_box(sj("読み込む画像がありません。"));
  EXPECT_EQ(seen.caption, QString::fromUtf8("警告"));
  EXPECT_EQ(seen.text, QString::fromUtf8("読み込む画像がありません。"));  // no full stop added
  EXPECT_EQ(seen.icon, QMessageBox::Warning);

  answer_next_box(seen);
  gui::error_box(sj("ﾌﾟﾛｸﾞﾗﾑを起動できません。"));
  EXPECT_EQ(seen.caption, QString::fromUtf8("ｴﾗｰ"));
  EXPECT_EQ(seen.icon, QMessageBox::Critical);
}

TEST(MessageBox, ARepeatIsHeldBackWhileItsBoxIsOpen) {
  // Two timers failing alike: both keep ticking inside the first one's box, and every
  // attempt after the first finds that one box open and opens none of its own.
  gui::Timer first(nullptr, 10, true), second(nullptr, 20, true);
  int attempts = 0, most_open = 0;
  auto fail = [&] {
    most_open = std::max(most_open, gui::open_box_count());
    if (++attempts > 5) {
      first.SetEnabled(false);
      second.SetEnabled(false);
      gui::close_all_boxes();
      return;
    }
    gui::warning_box(sj("読み込む画像がありません。"));
  };
  first.OnTimer = fail;
  second.OnTimer = fail;
  ASSERT_TRUE(QTest::qWaitFor([&] { return attempts > 5 && gui::open_box_count() == 0; }, 20000));
  EXPECT_EQ(most_open, 1);
}
