#include "gui/activation.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>

#include "gui/busy.h"
#include "platform/instance_guard.h"
#include "platform/paths.h"

namespace gui {

namespace {

// The channel's requests, one per connection, each ended by a NUL, which no file name holds:
//   "activate\n"          come to the front;
//   "open\n" <name>       open the file of that absolute file-system name (raw bytes up to
//                         the NUL, 1 to kMaxHandedName of them); without a name it is an
//                         activation.
// A sender cut short (its time ran out) leaves the NUL unsent: a request whose stream ends
// before its NUL is dropped, never taken as a shorter name. Whatever follows the NUL is
// not read. Anything else, anything longer, a request still unfinished after kRequestMs,
// and every request from another user is dropped without effect.
constexpr char kActivate[] = "activate\n";
constexpr char kOpen[] = "open\n";
constexpr char kEnd = '\0';
constexpr qsizetype kOpenSize = sizeof kOpen - 1;
constexpr qsizetype kMaxRequest = kOpenSize + ActivationChannel::kMaxHandedName;  // without its NUL
constexpr int kRequestMs = 2000;
// A second start waits this long for room in the instance's queue of connections, and
// then this long for its request to be taken.
constexpr int kConnectMs = 1000;
constexpr int kSendMs = 2000;
// Connections the kernel keeps waiting while the instance is busy (a long decoding).
constexpr int kBacklog = 50;
// Out of descriptors or memory, accepting rests this long rather than spin on a
// connection it cannot take.
constexpr int kAcceptPauseMs = 100;

// The system name of the bytes sent is the whole name's far beyond the dropped name's cut:
// a character of up to three bytes gives at least one byte of it (a longer one is escaped
// byte by byte), and the cut spoils at most the last three bytes sent.
static_assert((ActivationChannel::kMaxHandedName - 3) / 3 > static_cast<qsizetype>(platform::kDroppedNameBytes));

// The socket address of path; nullopt when path does not fit in it with its NUL (a socket
// cannot be named so) or holds a NUL.
std::optional<sockaddr_un> socket_address(const std::string& path) {
  sockaddr_un addr{};
  if (path.empty() || path.size() >= sizeof addr.sun_path || path.find('\0') != std::string::npos) return std::nullopt;
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.data(), path.size());
  return addr;
}

// name made absolute under the current folder, with nothing resolved; empty when the
// current folder is unknown.
std::string absolute_name(std::string_view name) {
  if (name.front() == '/') return std::string(name);
  std::string path = platform::current_folder();
  if (path.empty()) return {};
  if (path.back() != '/') path += '/';
  return path.append(name);
}

// Bounds a blocking connect (waiting for room in the queue) or send; ms > 0.
void set_send_timeout(int fd, long ms) {
  timeval tv{};
  tv.tv_sec = ms / 1000;
  tv.tv_usec = (ms % 1000) * 1000;
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

}  // namespace

// One connection's request, read as it comes, so a slow or silent client never holds the
// event loop.
class ActivationChannel::Request : public QObject {
 public:
  Request(ActivationChannel* channel, int fd)
      : QObject(channel), channel_(channel), fd_(fd), notifier_(fd, QSocketNotifier::Read) {
    connect(&notifier_, &QSocketNotifier::activated, this, &Request::read_some);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] {
      // While a decoding holds the thread the request cannot be read: that is no client's fault.
      if (busy())
        timer_.start();
      else
        end();
    });
    timer_.start(kRequestMs);
  }
  ~Request() override { hang_up(); }
  Request(const Request&) = delete;
  Request& operator=(const Request&) = delete;

  // Stops reading and hangs up; the object goes once the event loop runs.
  void end() {
    if (fd_ < 0) return;
    hang_up();
    deleteLater();
  }

 private:
  void hang_up() {
    if (fd_ < 0) return;
    notifier_.setEnabled(false);
    timer_.stop();
    ::close(fd_);
    fd_ = -1;
  }

  void read_some() {
    char buf[4096];
    while (fd_ >= 0) {
      // Room for the longest request and its NUL.
      const auto room = static_cast<std::size_t>(kMaxRequest + 1 - bytes_.size());
      const ssize_t n = read(fd_, buf, std::min(sizeof buf, room));
      if (n > 0) {
        const qsizetype before = bytes_.size();
        bytes_.append(buf, n);
        if (const qsizetype at = bytes_.indexOf(kEnd, before); at >= 0) {
          const QByteArray request = bytes_.left(at);
          ActivationChannel* channel = channel_;
          end();
          // Last: whoever is told may close the channel, and this request with it.
          channel->act_on_request(request);
          return;
        }
        if (bytes_.size() > kMaxRequest) end();
      } else if (n == 0) {
        end();  // ended before its NUL: cut short
        return;
      } else if (errno != EINTR) {
        if (errno != EAGAIN && errno != EWOULDBLOCK) end();
        return;
      }
    }
  }

  ActivationChannel* channel_;
  int fd_;
  QSocketNotifier notifier_;
  QTimer timer_;
  QByteArray bytes_;
};

ActivationChannel::ActivationChannel() = default;

ActivationChannel::~ActivationChannel() { close(); }

std::string ActivationChannel::channel_path(const std::string& dir, const std::string& name_cp932) {
  const auto name = platform::fs_name(name_cp932);
  if (dir.empty() || !name || name->empty()) return {};
  // Beside the guard's lock, named like it.
  return dir + "/" + *name + ".activate";
}

bool ActivationChannel::listen(const std::string& dir, const std::string& name_cp932, uid_t user) {
  close();
  const std::string path = channel_path(dir, name_cp932);
  const std::optional<sockaddr_un> addr = socket_address(path);
  if (!addr) return false;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  // The caller holds this name's guard, so whatever is there was left by an instance of
  // ours that was killed.
  unlink(path.c_str());
  if (bind(fd, reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) != 0) {
    ::close(fd);
    return false;
  }
  // Closed to others before anyone can connect, whatever the umask.
  if (chmod(path.c_str(), S_IRWXU) != 0 || ::listen(fd, kBacklog) != 0) {
    ::close(fd);
    unlink(path.c_str());
    return false;
  }
  fd_ = fd;
  path_ = path;
  user_ = user;
  notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, &ActivationChannel::accept_all);
  return true;
}

void ActivationChannel::close() {
  notifier_.reset();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!path_.empty()) unlink(path_.c_str());
  path_.clear();
  for (QObject* child : children())
    if (auto* request = dynamic_cast<Request*>(child)) request->end();
}

void ActivationChannel::accept_all() {
  for (;;) {
    const int fd = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) {
        // The connection stays queued in the kernel until accepting goes on.
        notifier_->setEnabled(false);
        QTimer::singleShot(kAcceptPauseMs, notifier_.get(), [n = notifier_.get()] { n->setEnabled(true); });
      }
      return;
    }
    if (platform::peer_is_user(fd, user_))
      new Request(this, fd);  // owned by the channel; deletes itself once ended
    else
      ::close(fd);
  }
}

void ActivationChannel::act_on_request(const QByteArray& request) {
  if (request == kActivate || request == kOpen) {
    emit activation_requested();
    return;
  }
  if (!request.startsWith(kOpen)) return;
  const QByteArray name = request.mid(kOpenSize);
  // Only the absolute name the other start sends: a relative one would be resolved in the
  // wrong folder.
  if (name.startsWith('/')) emit file_handed_over(name);
}

bool ActivationChannel::activate_running_instance(const std::string& dir, const std::string& name_cp932,
                                                  std::string_view file) {
  const std::optional<sockaddr_un> addr = socket_address(channel_path(dir, name_cp932));
  if (!addr) return false;
  std::string request = kActivate;
  if (!file.empty()) {
    const std::string name = absolute_name(file);
    if (!name.empty()) request = kOpen + name.substr(0, static_cast<std::size_t>(kMaxHandedName));
  }
  request += kEnd;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // An instance whose thread is busy (a long decoding) still takes the connection and the
  // request: the kernel queues them, and the instance acts once its event loop runs again.
  set_send_timeout(fd, kConnectMs);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) != 0) {
    ::close(fd);
    return false;
  }
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kSendMs);
  for (std::size_t sent = 0; sent < request.size();) {
    const long left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    set_send_timeout(fd, left);
    const ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n > 0)
      sent += static_cast<std::size_t>(n);
    else if (n < 0 && errno != EINTR)
      break;
  }
  // A request cut short lacks its NUL, and the instance drops it.
  ::close(fd);
  return true;
}

}  // namespace gui
