#include "gui/message_box.h"

#include <gtest/gtest.h>

#include <QTest>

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
  // Two timers failing alike: the second keeps ticking inside the first one's box.
  gui::Timer first(nullptr, 10, true), second(nullptr, 20, true);
  int attempts = 0, most_open = 0;
  auto fail = [&] {
    ++attempts;
    gui::warning_box(sj("読み込む画像がありません。"));
  };
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] { most_open = std::max(most_open, gui::open_box_count()); });
  watch.start(5);
  first.OnTimer = fail;
  second.OnTimer = fail;
  QTimer::singleShot(300, [&] {
    first.SetEnabled(false);
    second.SetEnabled(false);
    gui::close_all_boxes();
  });
  QTest::qWait(400);
  EXPECT_GT(attempts, 3);
  EXPECT_EQ(most_open, 1);
  EXPECT_EQ(gui::open_box_count(), 0);
}
