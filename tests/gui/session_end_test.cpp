#include "gui/session_end.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QTest>
#include <csignal>
#include <cstdlib>
#include <functional>

#include "base/cp932.h"
#include "gui/application.h"

TEST(SessionEnd, SigtermIsSeenAtOnceAndHandledOnTheEventLoop) {
  auto& app = gui::Application::instance();
  int ended = 0;
  auto c = QObject::connect(&app, &gui::Application::session_ends, [&] { ++ended; });
  EXPECT_FALSE(gui::Application::end_of_session_pending());
  raise(SIGTERM);
  EXPECT_EQ(ended, 0);                                      // not inside the signal handler
  EXPECT_TRUE(gui::Application::end_of_session_pending());  // work that holds the thread sees it
  EXPECT_TRUE(QTest::qWaitFor([&] { return ended == 1; }, 10000));
  QObject::disconnect(c);
  app.clear_end_request();
  EXPECT_FALSE(gui::Application::end_of_session_pending());
}

// Each way the session can end ends an open dialog as cancelled and says so once, however
// often it is asked.
TEST(SessionEnd, EveryWayEndsTheSessionOnce) {
  auto& app = gui::Application::instance();
  const struct {
    const char* what;
    std::function<void()> ask;
  } cases[] = {
      {"SIGTERM", [] { raise(SIGTERM); }},
      {"SIGHUP", [] { raise(SIGHUP); }},
      {"the session manager's die",
       [] {
         QEvent quit(QEvent::Quit);
         QCoreApplication::sendEvent(qApp, &quit);
       }},
  };
  for (const auto& c : cases) {
    QDialog dialog;
    dialog.show();
    int ended = 0;
    auto connection = QObject::connect(&app, &gui::Application::session_ends, [&] { ++ended; });
    c.ask();
    c.ask();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended > 0; }, 10000)) << c.what;
    EXPECT_TRUE(gui::Application::session_is_ending()) << c.what;
    EXPECT_FALSE(dialog.isVisible()) << c.what;
    EXPECT_EQ(ended, 1) << c.what;
    QObject::disconnect(connection);
    app.clear_end_request();
  }
}

// Qt's X11 platform ends the process with exit() when the display goes. The armed save runs
// from inside it, where the thread's thread-local objects (the text converters, warmed before)
// are already gone, and converts text as the settings file's save does; it tells by the status
// that it ran and that the text came out right. A disarmed save never runs; a new one does.
TEST(SaveAtDisplayLossDeathTest, RunsFromInsideExitWhileArmedOnly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  static void (*const save)() = [] { std::_Exit(base::to_utf8_lossy(base::sj("指定日")) == "指定日" ? 7 : 8); };
  static void (*const other)() = [] { std::_Exit(9); };
  ASSERT_FALSE(base::sj("指定日").empty());  // this thread's converters, which exit() ends first
  EXPECT_EXIT(
      {
        const gui::SaveAtDisplayLoss armed(save);
        std::exit(1);
      },
      testing::ExitedWithCode(7), "");
  EXPECT_EXIT(
      {
        { const gui::SaveAtDisplayLoss armed(save); }
        std::exit(1);
      },
      testing::ExitedWithCode(1), "");
  EXPECT_EXIT(
      {
        { const gui::SaveAtDisplayLoss armed(save); }
        const gui::SaveAtDisplayLoss again(other);
        std::exit(1);
      },
      testing::ExitedWithCode(9), "");
}
