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
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/cp932.h"
#include "platform/paths.h"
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

namespace {

// This process as a running instance: listening on its channel in a private folder and
// recording what it is asked to do.
class Channel : public testing::Test {
 protected:
  void SetUp() override {
    connections_.push_back(QObject::connect(&app_, &gui::Application::activation_requested, [this] { ++activations; }));
    connections_.push_back(QObject::connect(&app_, &gui::Application::file_handed_over,
                                            [this](const QByteArray& f) { files.push_back(f); }));
    listen(getuid());
  }
  void TearDown() override {
    for (const auto& c : connections_) QObject::disconnect(c);
    app_.close_activation_channel();
  }

  void listen(uid_t user) {
    app_.listen_for_activation(run_.path(), name_, user);
    ASSERT_TRUE(QFile::exists(path()));
  }
  void forget() {
    activations = 0;
    files.clear();
  }
  QString path() const { return gui::Application::channel_path(run_.path(), name_); }

  // A second start with the command-line argument argument; waits until the instance has
  // taken the request.
  void second_start(const std::string& argument) {
    ASSERT_TRUE(gui::Application::activate_running_instance(run_.path(), name_, argument));
    ASSERT_TRUE(QTest::qWaitFor([&] { return activations + files.size() > 0; }, 10000));
  }

  // A client of any making: connects, writes bytes (as far as the instance lets it) and,
  // when finish, ends its side of the stream. Gives the client's descriptor.
  int client(const QByteArray& bytes, bool finish) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path());
    std::memcpy(addr.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    for (qsizetype sent = 0; sent < bytes.size();) {
      const ssize_t n = send(fd, bytes.constData() + sent, static_cast<std::size_t>(bytes.size() - sent),
                             MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0)
        sent += n;
      else if (errno == EAGAIN || errno == EWOULDBLOCK)
        QCoreApplication::processEvents();  // the instance reads meanwhile
      else
        break;  // the instance has hung up
    }
    if (finish) shutdown(fd, SHUT_WR);
    return fd;
  }
  // Waits until the instance has closed the client's connection: whatever the request
  // made it do is done then.
  static void wait_closed(int fd) {
    EXPECT_TRUE(QTest::qWaitFor(
        [fd] {
          char c = 0;
          const ssize_t n = recv(fd, &c, 1, MSG_DONTWAIT);
          return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
        },
        10000));
    close(fd);
  }
  void send_raw(const QByteArray& bytes) { wait_closed(client(bytes, true)); }

  int activations = 0;
  std::vector<QByteArray> files;

 private:
  gui::Application& app_ = gui::Application::instance();
  testing_support::TempDir run_;
  std::string name_ = "pomurika-test-" + std::to_string(getpid());
  std::vector<QMetaObject::Connection> connections_;
};

// Goes into folder for its lifetime.
class InFolder {
 public:
  explicit InFolder(const std::string& folder) : before_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~InFolder() { std::filesystem::current_path(before_); }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  std::filesystem::path before_;
};

// start, then piece times times (appended: gcc 12 at -O3 warns falsely about "..." + string).
std::string repeated(const char* start, const std::string& piece, std::size_t times) {
  std::string s = start;
  for (std::size_t i = 0; i < times; ++i) s += piece;
  return s;
}

}  // namespace

// The file a second start names reaches the instance byte for byte, made absolute under
// the second start's own folder and nothing else; no argument is a plain activation.
TEST_F(Channel, ASecondStartHandsItsFileOverExactly) {
  const testing_support::TempDir work;
  std::string high;
  for (int b = 0x80; b <= 0xFF; ++b) high += static_cast<char>(b);
  const struct {
    const char* what;
    std::string folder;  // the second start's current folder
    std::string argument;
    std::string expected;  // empty: an activation
  } cases[] = {
      {"absolute", work.path(), "/pics/a b/photo.jpg", "/pics/a b/photo.jpg"},
      {"relative", work.path(), "sub/../p q.bmp", work.path() + "/sub/../p q.bmp"},
      {"dot", work.path(), "./x.bmp", work.path() + "/./x.bmp"},
      {"from the root", "/", "x.jpg", "/x.jpg"},
      {"not UTF-8", work.path(), "/p/" + high + ".bmp", "/p/" + high + ".bmp"},
      {"Japanese", work.path(), "写真.jpg", work.path() + "/写真.jpg"},
      {"long", work.path(), "/" + std::string(9999, 'x'),
       ("/" + std::string(9999, 'x')).substr(0, gui::Application::kMaxHandedName)},
      {"none", work.path(), "", ""},
  };
  for (const auto& c : cases) {
    const InFolder in(c.folder);
    forget();
    second_start(c.argument);
    if (c.expected.empty()) {
      EXPECT_EQ(activations, 1) << c.what;
      EXPECT_TRUE(files.empty()) << c.what;
    } else {
      EXPECT_EQ(activations, 0) << c.what;
      ASSERT_EQ(files.size(), 1u) << c.what;
      EXPECT_EQ(files[0].toStdString(), c.expected) << c.what;
    }
  }
}

// Only a part of a very long name travels, yet the instance cuts it to the very name a
// drop of the whole name gives: no shorter name can come of the missing rest, whatever
// the characters are and wherever the part ends.
TEST_F(Channel, APartOfALongNameCutsLikeTheWholeName) {
  const std::string names[] = {
      std::string("/").append(10000, 'x').append(".jpg"),
      repeated("/", "\xEF\xBD\xB1", 3400),      // half-width kana: three bytes each, one in CP932
      repeated("/a", "\xEF\xBD\xB1", 3400),     // ... the part ending inside a character,
      repeated("/ab", "\xEF\xBD\xB1", 3400),    // ... after another of its bytes
      repeated("/", "\xF0\x9F\x98\x80", 2500),  // emoji, escaped
      repeated("/", "\xE5\x86\x99", 3400),      // kanji
      repeated("/", "\xE9\xFF", 5000),          // no UTF-8
  };
  for (const std::string& name : names) {
    forget();
    second_start(name);
    ASSERT_EQ(files.size(), 1u);
    const std::string got = files[0].toStdString();
    EXPECT_LT(got.size(), name.size());
    EXPECT_EQ(got, name.substr(0, got.size()));
    EXPECT_EQ(platform::cut_dropped_name(platform::system_name(got)),
              platform::cut_dropped_name(platform::system_name(name)))
        << name.substr(0, 8);
  }
}

// What another program may write on the channel: only the two well-formed requests act,
// each once it has ended; anything else, anything longer than the longest name, is dropped.
TEST_F(Channel, OnlyWellFormedRequestsAct) {
  const QByteArray longest = "/" + QByteArray(gui::Application::kMaxHandedName - 1, 'a');
  const struct {
    const char* what;
    QByteArray request;
    int activations;
    QByteArray file;
  } cases[] = {
      {"activate", "activate\n", 1, {}},
      {"open", "open\n/a.jpg", 0, "/a.jpg"},
      {"open without a name", "open\n", 1, {}},
      {"the longest name", "open\n" + longest, 0, longest},
      {"one byte more", "open\n" + longest + "a", 0, {}},
      {"far more", "open\n" + QByteArray(100000, 'a'), 0, {}},
      {"relative name", "open\na.jpg", 0, {}},
      {"NUL in the name", QByteArray("open\n/a\0/b.jpg", 14), 0, {}},
      {"activate and more", "activate\n/a.jpg", 0, {}},
      {"unknown", "show\n/a.jpg", 0, {}},
      {"nothing", "", 0, {}},
  };
  for (const auto& c : cases) {
    forget();
    send_raw(c.request);
    EXPECT_EQ(activations, c.activations) << c.what;
    EXPECT_EQ(files, c.file.isNull() ? std::vector<QByteArray>{} : std::vector<QByteArray>{c.file}) << c.what;
  }
}

// A client that never ends its request is dropped before long and achieves nothing; the
// channel still answers afterwards.
TEST_F(Channel, AnUnfinishedRequestIsDropped) {
  std::vector<int> clients;
  for (const char* request : {"", "activate\n", "open\n/a.jpg"}) clients.push_back(client(request, false));
  for (int fd : clients) wait_closed(fd);
  EXPECT_EQ(activations, 0);
  EXPECT_TRUE(files.empty());
  second_start("");
  EXPECT_EQ(activations, 1);
}

// Another user's request does nothing at all.
TEST_F(Channel, RequestsOfAnotherUserAreDropped) {
  listen(getuid() + 1);
  send_raw("activate\n");
  send_raw("open\n/a.jpg");
  EXPECT_EQ(activations, 0);
  EXPECT_TRUE(files.empty());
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
