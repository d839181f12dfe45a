#include "gui/application.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <csignal>
#include <cstdlib>

#include "base/error.h"
#include "gui/busy.h"
#include "gui/message_box.h"
#include "gui/text.h"
#include "platform/instance_guard.h"
#include "platform/paths.h"

namespace gui {

namespace {

Application* the_app = nullptr;
std::string app_title;
std::vector<std::string> app_arguments;
int signal_fds[2] = {-1, -1};
volatile std::sig_atomic_t end_signalled = 0;

// The channel's requests, one per connection, each ended by the end of the stream:
//   "activate\n"          come to the front;
//   "open\n" <name>       open the file of that absolute file-system name (raw bytes up to
//                         the end, 1 to kMaxHandedName of them, no NUL); without a name it
//                         is an activation.
// Anything else, anything longer, a request still unfinished after kRequestMs, and every
// request from another user is dropped without effect.
constexpr char kActivate[] = "activate\n";
constexpr char kOpen[] = "open\n";
constexpr qsizetype kOpenSize = sizeof kOpen - 1;
constexpr qsizetype kMaxRequest = kOpenSize + Application::kMaxHandedName;
constexpr int kRequestMs = 2000;

// The system name of the bytes sent is the whole name's far beyond the dropped name's cut:
// a character of up to three bytes gives at least one byte of it (a longer one is escaped
// byte by byte), and the cut spoils at most the last three bytes sent.
static_assert((Application::kMaxHandedName - 3) / 3 > static_cast<qsizetype>(platform::kDroppedNameBytes));

// name made absolute under the current folder, with nothing resolved; empty when the
// current folder is unknown.
std::string absolute_name(std::string_view name) {
  if (name.front() == '/') return std::string(name);
  std::unique_ptr<char, decltype(&std::free)> cwd(getcwd(nullptr, 0), &std::free);
  if (!cwd || cwd.get()[0] != '/') return {};
  std::string path = cwd.get();
  if (path.back() != '/') path += '/';
  return path.append(name);
}

void on_signal(int) {
  const char b = 1;
  // Only async-signal-safe work here; the event loop does the rest.
  end_signalled = 1;
  [[maybe_unused]] ssize_t n = write(signal_fds[0], &b, 1);
}

// Ends a modal loop when its window is closed: a hide by the program (close() hides the
// window) or the window's destruction. A hide the window system reports on its own, as
// when the window is minimised, is no close.
class HideWatcher : public QObject {
 public:
  HideWatcher(QWidget* w, QEventLoop* loop) : w_(w), loop_(loop) { w_->installEventFilter(this); }
  ~HideWatcher() override {
    if (w_) w_->removeEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o == w_ && ((e->type() == QEvent::Hide && !e->spontaneous()) || e->type() == QEvent::Destroy)) loop_->quit();
    return false;
  }

 private:
  QPointer<QWidget> w_;
  QEventLoop* loop_;
};

}  // namespace

Application::Application(int argc, char** argv) {
  app_arguments.assign(argv, argv + argc);
  qt_argv_[0] = argc > 0 ? argv[0] : nullptr;
  qt_argc_ = qt_argv_[0] ? 1 : 0;
  if (!QCoreApplication::instance()) qt_ = std::make_unique<QApplication>(qt_argc_, qt_argv_);
  the_app = this;
  // Windows come and go during the modal life; only the end request ends the program.
  QApplication::setQuitOnLastWindowClosed(false);
  qApp->installEventFilter(this);

  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signal_fds) == 0) {
    fcntl(signal_fds[0], F_SETFL, O_NONBLOCK);
    fcntl(signal_fds[1], F_SETFL, O_NONBLOCK);
    signal_notifier_ = std::make_unique<QSocketNotifier>(signal_fds[1], QSocketNotifier::Read);
    connect(signal_notifier_.get(), &QSocketNotifier::activated, this, &Application::on_signal_pipe);
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
  }
  connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { end_session(); });
}

Application::~Application() {
  signal(SIGTERM, SIG_DFL);
  signal(SIGHUP, SIG_DFL);
  signal_notifier_.reset();
  for (int& fd : signal_fds) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  close_activation_channel();
  the_app = nullptr;
}

Application& Application::instance() { return *the_app; }

bool Application::session_is_ending() { return the_app && the_app->session_ending_; }

bool Application::end_of_session_pending() { return end_signalled != 0 || session_is_ending(); }

const std::vector<std::string>& Application::arguments() { return app_arguments; }

const std::string& Application::Title() { return app_title; }

void Application::SetTitle(const std::string& title_cp932) { app_title = title_cp932; }

QString Application::channel_path(const std::string& dir, const std::string& name_cp932) {
  const auto name = platform::fs_name(name_cp932);
  if (dir.empty() || !name || name->empty()) return {};
  // Beside the guard's lock, named like it.
  return QFile::decodeName(QByteArray::fromStdString(dir + "/" + *name + ".activate"));
}

void Application::listen_for_activation(const std::string& dir, const std::string& name_cp932, uid_t user) {
  close_activation_channel();
  const QString path = channel_path(dir, name_cp932);
  if (path.isEmpty()) return;
  channel_user_ = user;
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  // The caller holds this name's guard, so a socket already there was left by an
  // instance of ours that was killed.
  QLocalServer::removeServer(path);
  if (!server_->listen(path)) {
    server_.reset();
    return;
  }
  connect(server_.get(), &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* s = server_->nextPendingConnection()) take_request(s);
  });
}

void Application::take_request(QLocalSocket* socket) {
  if (!platform::peer_is_user(static_cast<int>(socket->socketDescriptor()), channel_user_)) {
    socket->abort();
    socket->deleteLater();
    return;
  }
  // Read as it comes, so a slow or silent client never holds the event loop.
  struct Pending {
    QByteArray bytes;
    bool done = false;
  };
  auto pending = std::make_shared<Pending>();
  const auto drop = [socket, pending] {
    pending->done = true;
    socket->abort();
    socket->deleteLater();
  };
  socket->setReadBufferSize(kMaxRequest + 1);
  connect(socket, &QLocalSocket::readyRead, socket, [socket, pending, drop] {
    if (pending->done) return;
    pending->bytes += socket->readAll();
    if (pending->bytes.size() > kMaxRequest) drop();
  });
  connect(socket, &QLocalSocket::disconnected, this, [this, socket, pending] {
    socket->deleteLater();
    if (pending->done) return;
    pending->done = true;
    pending->bytes += socket->readAll();
    if (pending->bytes.size() <= kMaxRequest) act_on_request(pending->bytes);
  });
  auto* timer = new QTimer(socket);
  timer->setSingleShot(true);
  connect(timer, &QTimer::timeout, socket, [timer, drop] {
    // While a decoding holds the thread the request cannot be read: that is no client's fault.
    if (busy())
      timer->start();
    else
      drop();
  });
  timer->start(kRequestMs);
}

void Application::act_on_request(const QByteArray& request) {
  if (request == kActivate || request == kOpen) {
    emit activation_requested();
    return;
  }
  if (!request.startsWith(kOpen)) return;
  const QByteArray name = request.mid(kOpenSize);
  // Only the absolute name the other start sends: a relative one would be resolved in the
  // wrong folder, and a NUL would end the name early.
  if (name.startsWith('/') && !name.contains('\0')) emit file_handed_over(name);
}

void Application::close_activation_channel() {
  if (server_) server_->close();  // removes the socket file
  server_.reset();
}

bool Application::activate_running_instance(const std::string& dir, const std::string& name_cp932,
                                            std::string_view file) {
  const QString path = channel_path(dir, name_cp932);
  if (path.isEmpty()) return false;
  QByteArray request = kActivate;
  if (!file.empty()) {
    const std::string name = absolute_name(file);
    if (!name.empty()) {
      request = kOpen;
      request.append(name.data(), std::min(static_cast<qsizetype>(name.size()), kMaxHandedName));
    }
  }
  QLocalSocket socket;
  // An instance whose thread is busy (a long decoding) still takes the connection and the
  // request: the kernel queues them, and the instance acts once its event loop runs again.
  socket.connectToServer(path);
  if (!socket.waitForConnected(1000)) return false;
  socket.write(request);
  QElapsedTimer clock;
  clock.start();
  while (socket.bytesToWrite() > 0 && clock.elapsed() < 2000 &&
         socket.waitForBytesWritten(static_cast<int>(2000 - clock.elapsed()))) {
  }
  socket.disconnectFromServer();
  return true;
}

void Application::clear_end_request() {
  terminated_ = false;
  session_ending_ = false;
  end_signalled = 0;
}

void Application::Terminate() {
  terminated_ = true;
  for (QEventLoop* loop : modal_loops_) loop->exit(mrCancel);
  if (in_message_loop_) QCoreApplication::exit(0);
}

int Application::run_modal(QWidget* w) {
  if (terminated_) return mrCancel;
  QEventLoop loop;
  HideWatcher watcher(w, &loop);
  const QPointer<QWidget> alive(w);  // the run also ends when the window is destroyed
  modal_loops_.push_back(&loop);
  w->show();
  loop.exec();
  modal_loops_.erase(std::find(modal_loops_.begin(), modal_loops_.end(), &loop));
  if (alive) alive->hide();
  return terminated_ ? mrCancel : mrNone;
}

void Application::Run() {
  if (terminated_) return;
  in_message_loop_ = true;
  QApplication::exec();
  in_message_loop_ = false;
}

bool Application::eventFilter(QObject* watched, QEvent* event) {
  // Qt turns the session manager's "die" into a Quit event; it ends the session here
  // like a signal does, rather than closing windows behind the program's back.
  if (watched == qApp && event->type() == QEvent::Quit && !in_message_loop_) {
    end_session();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

void Application::on_signal_pipe() {
  char buf[64];
  while (read(signal_fds[1], buf, sizeof buf) > 0) {
  }
  end_session();
}

void Application::end_session() {
  if (session_ending_) return;
  session_ending_ = true;
  close_all_boxes();
  // Dialogs end as if cancelled; the holder's own end then saves.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible()) dialog->reject();
  emit session_ends();
}

void report_exception(const std::exception_ptr& e) noexcept {
  try {
    try {
      std::rethrow_exception(e);
    } catch (const base::Error& error) {
      failure_report(error.message());
    } catch (const std::exception& error) {
      failure_report(sjstr(QString::fromLocal8Bit(error.what())));
    }
  } catch (...) {
    // Nothing may unwind into the event loop, not even a failure to report.
  }
}

}  // namespace gui
