// The application object: the title, the end request, modal runs, the activation
// channel between instances, and the end of the user's session.
#pragma once

#include <QObject>
#include <QPointer>
#include <memory>
#include <string>
#include <vector>

class QApplication;
class QEventLoop;
class QLocalServer;
class QSocketNotifier;
class QWidget;

namespace gui {

enum ModalResult { mrNone = 0, mrOk = 1, mrCancel = 2 };

class Application : public QObject {
  Q_OBJECT

 public:
  // Creates the Qt application unless one exists; there is one Application per process.
  Application(int& argc, char** argv);
  ~Application() override;

  static Application& instance();
  // True once the session ends: boxes are no longer shown then.
  static bool session_is_ending();

  // The application title (CP932): the caption of failure reports and the name under
  // which a second start finds this instance. Setting it starts listening for that.
  static const std::string& title();
  void set_title(const std::string& title_cp932);

  // The end request: every modal run ends as soon as it sees it, and it stays seen.
  void terminate();
  bool terminated() const { return terminated_; }
  // Forgets the end request, so that one test process can run several lives.
  void clear_end_request();

  // Shows w and runs its modal loop until w hides or the end request is seen.
  // Returns mrCancel when the end request ended it, mrNone otherwise.
  int run_modal(QWidget* w);

  // The application's own message loop; returns at once after the end request.
  void run_message_loop();

  // Second start: asks the instance titled title to come to the front. False when no
  // instance answers.
  static bool activate_running_instance(const std::string& title_cp932);

  // Where the activation socket for a title lives (for tests).
  static QString server_path(const std::string& title_cp932);

 signals:
  // Another start asked this instance to come to the front.
  void activation_requested();
  // The user's session ends, or SIGTERM/SIGHUP arrived; delivered on the event loop.
  void session_ends();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void on_signal_pipe();
  void end_session();

  std::unique_ptr<QApplication> qt_;
  std::unique_ptr<QLocalServer> server_;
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
