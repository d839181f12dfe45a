#include "gui/application.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <stdexcept>

#include "base/cp932.h"
#include "base/error.h"
#include "gui/text.h"
#include "support/qt_support.h"

TEST(Application, EndRequestEndsAModalRunAndStaysSeen) {
  auto& app = gui::Application::instance();
  QWidget w;
  QTimer::singleShot(50, [&] { app.Terminate(); });
  EXPECT_EQ(app.run_modal(&w), gui::mrCancel);
  EXPECT_FALSE(w.isVisible());
  // The next run ends before it starts: not one event is handled.
  QTimer turn;
  turn.setSingleShot(true);
  bool turned = false;
  QObject::connect(&turn, &QTimer::timeout, [&] {
    turned = true;
    w.close();
  });
  turn.start(0);
  EXPECT_EQ(app.run_modal(&w), gui::mrCancel);
  EXPECT_FALSE(turned);
  EXPECT_FALSE(w.isVisible());
  app.clear_end_request();
}

TEST(Application, ClosingTheWindowEndsItsModalRun) {
  auto& app = gui::Application::instance();
  QWidget w;
  QTimer::singleShot(50, [&] { w.close(); });
  EXPECT_EQ(app.run_modal(&w), gui::mrNone);
  EXPECT_FALSE(app.Terminated());
}

TEST(Application, MinimisingDoesNotEndTheModalRun) {
  auto& app = gui::Application::instance();
  QWidget w;
  bool closed = false;
  QTimer::singleShot(0, [&] { w.showMinimized(); });
  // Once the window system has reported it minimised (and hidden), the run still goes
  // on: only the close here ends it.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (closed || !w.isMinimized()) return;
    closed = true;
    w.close();
  });
  poll.start(5);
  EXPECT_EQ(app.run_modal(&w), gui::mrNone);
  EXPECT_TRUE(closed);
}

TEST(Application, QtGetsNoneOfTheProgramsArguments) {
  const auto& args = gui::Application::arguments();
  ASSERT_FALSE(args.empty());
  EXPECT_EQ(QCoreApplication::arguments(), QStringList{QString::fromLocal8Bit(args[0])});
}

// Qt's own texts are Japanese like the program's, whatever the locale: an edit's context
// menu, and the type a chooser's list gives a folder, which Qt's catalogue leaves out (the
// choosers themselves: common_dialogs_test).
TEST(Application, QtsOwnTextsAreJapanese) {
  QLineEdit edit(QStringLiteral("text"));
  const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
  QStringList commands;
  for (const QAction* action : menu->actions())
    if (!action->isSeparator()) commands << action->text().section(QLatin1Char('\t'), 0, 0);
  EXPECT_EQ(commands,
            QString::fromUtf8("元に戻す(&U) やり直す(&R) 切り取り(&T) コピー(&C) 貼り付け(&P) 削除 すべてを選択")
                .split(QLatin1Char(' ')));
  EXPECT_EQ(QFileIconProvider().type(QFileInfo(QDir::tempPath())), QString::fromUtf8("フォルダ"));
}

// Whatever escapes an entry point becomes the failure report, an exception of no known
// type too.
TEST(Application, GuardedReportsWhateverEscapes) {
  struct Case {
    std::function<void()> fail;
    std::string text;  // UTF-8
  } cases[] = {
      {[] { throw base::Error(base::sj("読めません")); }, "読めません."},
      {[] { throw std::runtime_error("out of range"); }, "out of range."},
      {[] { throw 42; }, "不明な例外 (int)"},
  };
  for (const auto& c : cases) {
    testing_support::SeenBox seen{};
    testing_support::answer_next_box(seen);
    gui::guarded(c.fail);
    EXPECT_EQ(seen.text, QString::fromStdString(c.text));
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
  }
}
