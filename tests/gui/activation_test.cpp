#include "gui/activation.h"

#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "support/test_support.h"

namespace {

bool exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

// A connected client socket of any making (non-blocking); -1 when nobody listens at path.
int connect_to(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  path.copy(addr.sun_path, sizeof addr.sun_path - 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Leaves a socket at path that nobody listens on, as a killed instance does.
void leave_stale_socket(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::filesystem::remove(path);
  path.copy(addr.sun_path, sizeof addr.sun_path - 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  close(fd);
}

}  // namespace

TEST(ActivationChannel, EachCopyKeepsItsOwnActivationChannel) {
  using gui::ActivationChannel;
  const std::string mine = "pomurika-test-" + std::to_string(getpid());
  const std::string other = mine + "-2";
  const testing_support::TempDir run;  // the guards' folder
  const std::string path = ActivationChannel::channel_path(run.path(), mine);
  ASSERT_FALSE(path.empty());
  leave_stale_socket(path);
  EXPECT_FALSE(ActivationChannel::activate_running_instance(run.path(), mine));

  // The other copy, under its own name, listens first.
  ActivationChannel other_copy;
  int other_asked = 0;
  QObject::connect(&other_copy, &ActivationChannel::activation_requested, [&] { ++other_asked; });
  ASSERT_TRUE(other_copy.listen(run.path(), other));
  ActivationChannel channel;
  int asked = 0;
  QObject::connect(&channel, &ActivationChannel::activation_requested, [&] { ++asked; });
  EXPECT_TRUE(channel.listen(run.path(), mine));  // replaces our stale socket, not the other's
  EXPECT_TRUE(ActivationChannel::activate_running_instance(run.path(), mine));
  EXPECT_TRUE(QTest::qWaitFor([&] { return asked == 1; }, 10000));

  // This copy ends and its socket goes: the other one still answers.
  channel.close();
  EXPECT_FALSE(exists(path));
  EXPECT_FALSE(ActivationChannel::activate_running_instance(run.path(), mine));
  EXPECT_TRUE(ActivationChannel::activate_running_instance(run.path(), other));
  EXPECT_TRUE(QTest::qWaitFor([&] { return other_asked == 1; }, 10000));
  EXPECT_EQ(asked, 1);
}

// The socket is closed to other users whatever the umask, from its first moment.
TEST(ActivationChannel, TheSocketIsTheUsersAlone) {
  const testing_support::TempDir run;
  const std::string name = "pomurika-test";
  const mode_t before = umask(0);
  gui::ActivationChannel channel;
  const bool listening = channel.listen(run.path(), name);
  umask(before);
  ASSERT_TRUE(listening);
  struct stat st {};
  ASSERT_EQ(lstat(gui::ActivationChannel::channel_path(run.path(), name).c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// A socket's name holds at most 107 bytes: with a longer one the instance runs without a
// channel, and a second start finds no instance; nothing is left behind either way.
TEST(ActivationChannel, APathTooLongForASocketMeansNoChannel) {
  using gui::ActivationChannel;
  const testing_support::TempDir run;
  const std::size_t longest = sizeof(sockaddr_un::sun_path) - 1;
  const std::size_t around_name = ActivationChannel::channel_path(run.path(), "n").size() - 1;
  ASSERT_LT(around_name, longest);
  const struct {
    const char* what;
    std::size_t path_size;
    bool listens;
  } cases[] = {
      {"the longest", longest, true},
      {"one byte more", longest + 1, false},
  };
  for (const auto& c : cases) {
    const std::string name(c.path_size - around_name, 'n');
    const std::string path = ActivationChannel::channel_path(run.path(), name);
    ASSERT_EQ(path.size(), c.path_size) << c.what;
    ActivationChannel channel;
    int asked = 0;
    QObject::connect(&channel, &ActivationChannel::activation_requested, [&] { ++asked; });
    EXPECT_EQ(channel.listen(run.path(), name), c.listens) << c.what;
    EXPECT_EQ(exists(path), c.listens) << c.what;
    EXPECT_EQ(ActivationChannel::activate_running_instance(run.path(), name), c.listens) << c.what;
    if (c.listens) {
      EXPECT_TRUE(QTest::qWaitFor([&] { return asked == 1; }, 10000)) << c.what;
    }
    channel.close();
    EXPECT_FALSE(exists(path)) << c.what;
  }
}

namespace {

// This process as a running instance: listening on its channel in a private folder and
// recording what it is asked to do.
class Channel : public testing::Test {
 protected:
  void SetUp() override {
    QObject::connect(&channel_, &gui::ActivationChannel::activation_requested, [this] { ++activations; });
    QObject::connect(&channel_, &gui::ActivationChannel::file_handed_over,
                     [this](const QByteArray& f) { files.push_back(f); });
    listen(getuid());
  }

  void listen(uid_t user) {
    ASSERT_TRUE(channel_.listen(run_.path(), name_, user));
    ASSERT_TRUE(exists(path()));
  }
  void forget() {
    activations = 0;
    files.clear();
  }
  std::string path() const { return gui::ActivationChannel::channel_path(run_.path(), name_); }

  // A second start with the command-line argument argument; waits until the instance has
  // taken the request.
  void second_start(const std::string& argument) {
    ASSERT_TRUE(gui::ActivationChannel::activate_running_instance(run_.path(), name_, argument));
    ASSERT_TRUE(QTest::qWaitFor([&] { return activations + files.size() > 0; }, 10000));
  }

  // A client of any making: connects, writes bytes (as far as the instance lets it) and,
  // when finish, ends its side of the stream. Gives the client's descriptor.
  int client(const QByteArray& bytes, bool finish) {
    const int fd = connect_to(path());
    EXPECT_GE(fd, 0);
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
  // A client that writes pieces one at a time, each once the instance has read all that
  // came before, and ends its side of the stream. Gives the client's descriptor.
  int slow_client(const std::vector<QByteArray>& pieces) {
    const int fd = connect_to(path());
    EXPECT_GE(fd, 0);
    for (const QByteArray& piece : pieces) {
      if (send(fd, piece.constData(), static_cast<std::size_t>(piece.size()), MSG_NOSIGNAL) != piece.size())
        break;  // the instance has hung up
      // What is sent but not yet read by the instance.
      const auto unread = [fd] {
        int bytes = 0;
        return ioctl(fd, SIOCOUTQ, &bytes) == 0 ? bytes : -1;
      };
      EXPECT_TRUE(QTest::qWaitFor([&] { return unread() == 0; }, 10000));
    }
    shutdown(fd, SHUT_WR);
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
  testing_support::TempDir run_;
  std::string name_ = "pomurika-test-" + std::to_string(getpid());
  gui::ActivationChannel channel_;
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

// A request as a second start sends it: ended by its NUL.
QByteArray whole(const QByteArray& request) { return request + '\0'; }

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
  const std::string long_name = repeated("/", "x", 9999);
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
      {"long", work.path(), long_name, long_name.substr(0, gui::ActivationChannel::kMaxHandedName)},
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
// each once its NUL has come; one whose stream ends before its NUL (a sender cut short),
// anything else, anything longer than the longest name, is dropped, and nothing after the
// NUL counts.
TEST_F(Channel, OnlyWellFormedRequestsAct) {
  const QByteArray longest = "/" + QByteArray(gui::ActivationChannel::kMaxHandedName - 1, 'a');
  const struct {
    const char* what;
    QByteArray request;
    int activations;
    QByteArray file;
  } cases[] = {
      {"activate", whole("activate\n"), 1, {}},
      {"open", whole("open\n/a.jpg"), 0, "/a.jpg"},
      {"open without a name", whole("open\n"), 1, {}},
      {"the longest name", whole("open\n" + longest), 0, longest},
      {"activate cut before its NUL", "activate\n", 0, {}},
      {"a name cut before its NUL", "open\n/a.jpg", 0, {}},
      {"the longest name cut before its NUL", "open\n" + longest, 0, {}},
      {"what follows the NUL", whole("open\n/a") + "/b.jpg" + whole("activate\n"), 0, "/a"},
      {"one byte more", whole("open\n" + longest + "a"), 0, {}},
      {"far more", whole("open\n" + QByteArray(100000, 'a')), 0, {}},
      {"relative name", whole("open\na.jpg"), 0, {}},
      {"activate and more", whole("activate\n/a.jpg"), 0, {}},
      {"unknown", whole("show\n/a.jpg"), 0, {}},
      {"nothing", whole(""), 0, {}},
      {"not even a NUL", "", 0, {}},
  };
  for (const auto& c : cases) {
    forget();
    send_raw(c.request);
    EXPECT_EQ(activations, c.activations) << c.what;
    EXPECT_EQ(files, c.file.isNull() ? std::vector<QByteArray>{} : std::vector<QByteArray>{c.file}) << c.what;
  }
}

// A request that comes in pieces, each read before the next is sent, counts as the
// whole once its NUL comes; a client that says nothing meanwhile holds nobody up.
TEST_F(Channel, ARequestInPiecesActsAsAWhole) {
  const QByteArray longest = "/" + QByteArray(gui::ActivationChannel::kMaxHandedName - 1, 'a');
  std::vector<QByteArray> longest_in_pieces{"open\n"};
  for (qsizetype at = 0; at < longest.size(); at += 1000) longest_in_pieces.push_back(longest.mid(at, 1000));
  std::vector<QByteArray> one_more = longest_in_pieces;
  one_more.push_back("a");
  one_more.push_back(whole(""));
  longest_in_pieces.push_back(whole(""));
  std::vector<QByteArray> byte_by_byte;
  for (const char b : whole("open\n/a b.jpg")) byte_by_byte.push_back(QByteArray(1, b));
  const struct {
    const char* what;
    std::vector<QByteArray> pieces;
    int activations;
    QByteArray file;
  } cases[] = {
      {"the keyword split", {"acti", whole("vate\n")}, 1, {}},
      {"the name after the keyword", {"open\n", "/p/q.jpg", whole("")}, 0, "/p/q.jpg"},
      {"the NUL never sent", {"open\n", "/p/q.jpg"}, 0, {}},
      {"a byte at a time", byte_by_byte, 0, "/a b.jpg"},
      {"the longest name", longest_in_pieces, 0, longest},
      {"one byte more, last", one_more, 0, {}},
  };
  const int silent = client({}, false);
  for (const auto& c : cases) {
    forget();
    wait_closed(slow_client(c.pieces));
    EXPECT_EQ(activations, c.activations) << c.what;
    EXPECT_EQ(files, c.file.isNull() ? std::vector<QByteArray>{} : std::vector<QByteArray>{c.file}) << c.what;
  }
  forget();
  wait_closed(silent);
  EXPECT_EQ(activations, 0);
  EXPECT_TRUE(files.empty());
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
  send_raw(whole("activate\n"));
  send_raw(whole("open\n/a.jpg"));
  EXPECT_EQ(activations, 0);
  EXPECT_TRUE(files.empty());
}

// However a connection ends, the instance gives its descriptor back.
TEST_F(Channel, EveryConnectionIsClosedWhateverItsEnd) {
  const auto open_descriptors = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator{});
  };
  send_raw(whole("activate\n"));  // whatever the event loop opens once is open now
  const auto before = open_descriptors();
  send_raw(whole("activate\n"));
  send_raw(whole("open\n/a.jpg"));
  send_raw("open\n/a.jpg");
  send_raw(whole("open\n" + QByteArray(100000, 'a')));
  send_raw(whole("unknown"));
  wait_closed(client("activate\n", false));
  wait_closed(client(whole("activate\n"), false));
  EXPECT_EQ(open_descriptors(), before);
  listen(getuid() + 1);
  const auto listening_again = open_descriptors();
  send_raw(whole("activate\n"));
  EXPECT_EQ(open_descriptors(), listening_again);
}
