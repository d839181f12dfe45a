// The application object: the title, the command line, the end request and modal runs.
#pragma once

#include <QObject>
#include <exception>
#include <memory>
#include <string>
#include <vector>

class QApplication;
class QEventLoop;
class QTranslator;
class QWidget;

namespace gui {

class SessionEnd;

enum ModalResult { mrNone = 0, mrOk = 1, mrCancel = 2 };

class Application : public QObject {
  Q_OBJECT

 public:
  // Creates the Qt application unless one exists; there is one Application per process.
  // The arguments are kept as the process got them; Qt sees only the program's name, so
  // it acts on none of its own options (-style, -reverse, -display, ...). Watches for the
  // end of the session (gui/session_end.h). Qt's own texts are Japanese, whatever the
  // locale, and Qt's own settings (the file choosers' history) go to the program's folder
  // of the user's settings.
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

  // The end request: every modal run ends as soon as it sees it, and it stays seen.
  void Terminate();
  bool Terminated() const { return terminated_; }
  // Forgets the end request and the end of the session, so that one test process can run
  // several lives.
  void clear_end_request();

  // Shows w and runs its modal loop until w is closed (the program or the window system
  // hides it; minimising does not count) or the end request is seen. With show_now false, w
  // shows itself once it has something to show.
  // Returns mrCancel when the end request ended it, mrNone otherwise.
  int run_modal(QWidget* w, bool show_now = true);

  // The application's own message loop; returns at once after the end request.
  void Run();

 signals:
  // The user's session ends, or SIGTERM/SIGHUP arrived; delivered on the event loop.
  void session_ends();

 private:
  int qt_argc_ = 1;
  char* qt_argv_[2] = {nullptr, nullptr};
  std::unique_ptr<QApplication> qt_;
  std::unique_ptr<QTranslator> catalogue_gaps_;
  std::unique_ptr<QTranslator> qt_catalogue_;
  std::unique_ptr<SessionEnd> session_end_;
  std::vector<QEventLoop*> modal_loops_;
  bool terminated_ = false;
  bool in_message_loop_ = false;
};

// Qt keeps its own settings (the file choosers' history and view) in "QtProject.conf" of the
// user scope, by default at the root of the user's settings folder: they go to the program's
// folder of the user's settings instead, first made (0700) when make is set, as it is once a
// chooser is about to write there. A settings folder that another user could change is
// refused, as the settings file refuses it: Qt then keeps nothing. Without a home, Qt's
// default stays.
void place_qt_settings(bool make);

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
