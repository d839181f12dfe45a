#include "gui/application.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <csignal>

#include "base/cp932.h"

using base::sj;

TEST(Application, EndRequestEndsAModalRunAndStaysSeen) {
  auto& app = gui::Application::instance();
  QWidget w;
  QTimer::singleShot(50, [&] { app.terminate(); });
  EXPECT_EQ(app.run_modal(&w), gui::mrCancel);
  EXPECT_FALSE(w.isVisible());
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(app.run_modal(&w), gui::mrCancel);
  EXPECT_LT(clock.elapsed(), 1000);
  app.clear_end_request();
}

TEST(Application, ClosingTheWindowEndsItsModalRun) {
  auto& app = gui::Application::instance();
  QWidget w;
  QTimer::singleShot(50, [&] { w.close(); });
  EXPECT_EQ(app.run_modal(&w), gui::mrNone);
  EXPECT_FALSE(app.terminated());
}

TEST(Application, ASecondStartReachesTheRunningInstance) {
  auto& app = gui::Application::instance();
  int asked = 0;
  auto c = QObject::connect(&app, &gui::Application::activation_requested, [&] { ++asked; });
  EXPECT_TRUE(gui::Application::activate_running_instance(gui::Application::title()));
  QTest::qWait(100);
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(gui::Application::activate_running_instance(sj("nobody listens here")));
  QObject::disconnect(c);
}

TEST(Application, SigtermIsHandledOnTheEventLoop) {
  auto& app = gui::Application::instance();
  int ended = 0;
  auto c = QObject::connect(&app, &gui::Application::session_ends, [&] { ++ended; });
  raise(SIGTERM);
  EXPECT_EQ(ended, 0);  // not inside the signal handler
  QTest::qWait(100);
  EXPECT_EQ(ended, 1);
  QObject::disconnect(c);
  app.clear_end_request();
}
