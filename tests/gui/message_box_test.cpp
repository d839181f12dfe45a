#include "gui/message_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include "base/cp932.h"
#include "gui/application.h"
#include "gui/dialog.h"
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

// However short its text, a box is as wide as its title needs in a title bar with an icon and
// buttons; Qt alone leaves 50 pixels beside the title.
TEST(MessageBox, WideEnoughForItsTitle) {
  const std::string title = gui::Application::Title();
  struct Case {
    gui::BoxKind kind;
    const char* application_title;  // UTF-8
  } cases[] = {
      {gui::BoxKind::Warning, "ポムリカ for Windows"},
      {gui::BoxKind::Error, "ポムリカ for Windows"},
      {gui::BoxKind::Failure, "ポムリカ for Windows"},
      {gui::BoxKind::Failure, "ポムリカ for Windows, a copy its user renamed at length"},
  };
  for (const Case& c : cases) {
    gui::Application::instance().SetTitle(sj(c.application_title));
    QString caption;
    int width = 0;
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [&, poll] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      poll->deleteLater();
      caption = box->windowTitle();
      width = box->width();
      box->done(QMessageBox::Ok);
    });
    poll->start(5);
    gui::message_box(c.kind, "x");
    EXPECT_FALSE(caption.isEmpty());
    EXPECT_GE(width, gui::width_for_title(caption)) << caption.toStdString();
  }
  gui::Application::instance().SetTitle(title);
}
