#include "gui/session_end.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QTest>
#include <csignal>
#include <functional>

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
