// The application object: the title, the end request, modal runs, the activation
// channel between instances, the command line, and the end of the user's session.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QApplication;
class QEventLoop;
class QLocalServer;
class QLocalSocket;
class QSocketNotifier;
class QWidget;

namespace gui {

enum ModalResult { mrNone = 0, mrOk = 1, mrCancel = 2 };

class Application : public QObject {
  Q_OBJECT

 public:
  // Creates the Qt application unless one exists; there is one Application per process.
  // The arguments are kept as the process got them; Qt sees only the program's name, so
  // it acts on none of its own options (-style, -reverse, -display, ...).
  Application(int argc, char** argv);
  ~Application() override;

  static Application& instance();
  // True once the session ends: boxes are no longer shown then.
  static bool session_is_ending();
  // True as soon as the end of the session has been asked for, even while work that
  // holds the thread keeps the event loop from seeing it yet (a long decoding polls it).
  static bool end_of_session_pending();

  // The process's own arguments, bytes as given, the program's name first.
  static const std::vector<std::string>& arguments();

  // The application title (CP932): the caption of failure reports and of the window.
  static const std::string& Title();
  void SetTitle(const std::string& title_cp932);

  // The activation channel: a second start of the executable named name (its guard
  // name, CP932) asks this instance to come to the front through it, or hands it a file.
  // dir is the guard's folder. Call only while holding that name's guard: a socket found
  // there is then a stale one of our own and is replaced. Copies under other names have
  // channels of their own. Requests are taken only from processes of the user user.
  void listen_for_activation(const std::string& dir, const std::string& name_cp932, uid_t user = getuid());
  // Stops listening and removes the socket; call before giving the guard up, so the
  // socket removed is never a later instance's.
  void close_activation_channel();

  // The end request: every modal run ends as soon as it sees it, and it stays seen.
  void Terminate();
  bool Terminated() const { return terminated_; }
  // Forgets the end request, so that one test process can run several lives.
  void clear_end_request();

  // Shows w and runs its modal loop until w is closed (the program or the window system
  // hides it; minimising does not count) or the end request is seen.
  // Returns mrCancel when the end request ended it, mrNone otherwise.
  int run_modal(QWidget* w);

  // The application's own message loop; returns at once after the end request.
  void Run();

  // Second start: asks the instance of the executable named name to come to the front,
  // and to open file (the file system's name, as given on the command line) when it is
  // not empty. A relative name is taken under this process's current folder (when that is
  // unknown, only the activation is asked for); at most kMaxHandedName bytes of the
  // absolute name are sent. False when no instance answers.
  static bool activate_running_instance(const std::string& dir, const std::string& name_cp932,
                                        std::string_view file = {});

  // The longest file name a request carries: far more than the bytes whose system name
  // fills a dropped name, so the cut there is the same as for the whole name.
  static constexpr qsizetype kMaxHandedName = 4096;

  // Where the activation socket for an executable name lives: beside its guard's lock in
  // dir (file system name). Empty when the name has no file-system form or dir is empty.
  static QString channel_path(const std::string& dir, const std::string& name_cp932);

 signals:
  // Another start asked this instance to come to the front.
  void activation_requested();
  // Another start handed this instance a file to open: its absolute file-system name,
  // bytes as given (at most kMaxHandedName of them, never a NUL).
  void file_handed_over(const QByteArray& name);
  // The user's session ends, or SIGTERM/SIGHUP arrived; delivered on the event loop.
  void session_ends();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void on_signal_pipe();
  void take_request(QLocalSocket* socket);
  void act_on_request(const QByteArray& request);
  void end_session();

  int qt_argc_ = 1;
  char* qt_argv_[2] = {nullptr, nullptr};
  std::unique_ptr<QApplication> qt_;
  std::unique_ptr<QLocalServer> server_;
  uid_t channel_user_ = 0;
  std::unique_ptr<QSocketNotifier> signal_notifier_;
  std::vector<QEventLoop*> modal_loops_;
  bool terminated_ = false;
  bool session_ending_ = false;
  bool in_message_loop_ = false;
};

// Runs one entry point from the event loop: an error that escapes it becomes the
// failure report, and nothing unwinds into Qt.
template <class F>
void guarded(F&& f) noexcept;

void report_exception(const std::exception_ptr& e) noexcept;

template <class F>
void guarded(F&& f) noexcept {
  try {
    f();
  } catch (...) {
    report_exception(std::current_exception());
  }
}

}  // namespace gui
