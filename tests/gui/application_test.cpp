#include "gui/application.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <csignal>
#include <cstring>
#include <string>

#include "base/cp932.h"
#include "support/test_support.h"

using base::sj;

TEST(Application, EndRequestEndsAModalRunAndStaysSeen) {
  auto& app = gui::Application::instance();
  QWidget w;
  QTimer::singleShot(50, [&] { app.Terminate(); });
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

namespace {

// Leaves a socket at path that nobody listens on, as a killed instance does.
void leave_stale_socket(const QString& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  QFile::remove(path);
  const QByteArray name = QFile::encodeName(path);
  std::memcpy(addr.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  close(fd);
}

}  // namespace

TEST(Application, EachCopyKeepsItsOwnActivationChannel) {
  auto& app = gui::Application::instance();
  const std::string mine = "pomurika-test-" + std::to_string(getpid());
  const std::string other = mine + "-2";
  const testing_support::TempDir run;  // the guards' folder
  ASSERT_FALSE(gui::Application::channel_path(run.path(), mine).isEmpty());
  leave_stale_socket(gui::Application::channel_path(run.path(), mine));
  EXPECT_FALSE(gui::Application::activate_running_instance(run.path(), mine));

  // The other copy, under its own name, listens first.
  QLocalServer other_copy;
  ASSERT_TRUE(other_copy.listen(gui::Application::channel_path(run.path(), other)));
  app.listen_for_activation(run.path(), mine);  // replaces our stale socket, not the other's
  int asked = 0;
  auto c = QObject::connect(&app, &gui::Application::activation_requested, [&] { ++asked; });
  EXPECT_TRUE(gui::Application::activate_running_instance(run.path(), mine));
  EXPECT_TRUE(QTest::qWaitFor([&] { return asked == 1; }, 10000));

  // This copy ends: the other one still answers.
  app.close_activation_channel();
  EXPECT_FALSE(gui::Application::activate_running_instance(run.path(), mine));
  EXPECT_TRUE(gui::Application::activate_running_instance(run.path(), other));
  EXPECT_TRUE(QTest::qWaitFor([&] { return other_copy.hasPendingConnections(); }, 10000));
  EXPECT_EQ(asked, 1);
  QObject::disconnect(c);
}

TEST(Application, SigtermIsSeenAtOnceAndHandledOnTheEventLoop) {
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

TEST(Application, QtGetsNoneOfTheProgramsArguments) {
  const auto& args = gui::Application::arguments();
  ASSERT_FALSE(args.empty());
  EXPECT_EQ(QCoreApplication::arguments(), QStringList{QString::fromLocal8Bit(args[0])});
}
