// The end of the user's session: SIGTERM, SIGHUP and the session manager's requests
// become one signal on the event loop; the display's loss saves from inside exit().
#pragma once

#include <QObject>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace gui {

class SessionEnd : public QObject {
  Q_OBJECT

 public:
  // Catches SIGTERM and SIGHUP and watches the session manager; one per process.
  // main_loop_runs says when the application's own message loop runs: a Quit event then
  // ends that loop, as Qt does, instead of the session.
  explicit SessionEnd(std::function<bool()> main_loop_runs);
  ~SessionEnd() override;
  SessionEnd(const SessionEnd&) = delete;
  SessionEnd& operator=(const SessionEnd&) = delete;

  // True once the event loop has seen the end: boxes are no longer shown then.
  bool ending() const { return ending_; }
  // True as soon as a signal arrived, before the event loop has seen it.
  static bool signalled();
  // Catches SIGTERM and SIGHUP from here on, before any SessionEnd exists: a signal only
  // marks the end, which the SessionEnd made later takes up.
  static void catch_signals();
  // Forgets the end, so that one test process can run several lives.
  void clear();

 signals:
  // Every box and dialog has been ended; delivered on the event loop, once.
  void session_ends();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void on_signal_pipe();
  void end();

  std::function<bool()> main_loop_runs_;
  std::unique_ptr<QSocketNotifier> signal_notifier_;
  bool ending_ = false;
};

// When the display goes (the X server ends before the program, or crashes), Qt's X11 platform
// ends the process with exit(): no signal and no event come first. While a SaveAtDisplayLoss
// lives, save runs from inside that exit(), once, on a thread of its own. It runs in the middle
// of Qt, so it may touch no Qt object, and it may not throw. One at a time; an end that returns
// from main saves on its own and finds it gone.
class SaveAtDisplayLoss {
 public:
  explicit SaveAtDisplayLoss(void (*save)());
  ~SaveAtDisplayLoss();
  SaveAtDisplayLoss(const SaveAtDisplayLoss&) = delete;
  SaveAtDisplayLoss& operator=(const SaveAtDisplayLoss&) = delete;
};

}  // namespace gui
