#include "gui/session_end.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QWidget>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <system_error>
#include <thread>
#include <utility>

#include "gui/message_box.h"

namespace gui {

namespace {

int signal_fds[2] = {-1, -1};
volatile std::sig_atomic_t end_signalled = 0;
std::atomic<void (*)()> exit_save{nullptr};

void run_exit_save() {
  const auto save = exit_save.exchange(nullptr);
  if (!save) return;
  // exit() has already ended this thread's thread-local objects (the text converters among
  // them) before it runs this: the save runs on a thread of its own, which has its own.
  try {
    std::thread(save).join();
  } catch (const std::system_error&) {
    // No thread to save on: nothing can be saved safely.
  }
}

void on_signal(int) {
  const char b = 1;
  // Only async-signal-safe work here; the event loop does the rest.
  end_signalled = 1;
  if (signal_fds[0] >= 0) [[maybe_unused]]
    ssize_t n = write(signal_fds[0], &b, 1);
}

}  // namespace

void SessionEnd::catch_signals() {
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
}

SessionEnd::SessionEnd(std::function<bool()> main_loop_runs) : main_loop_runs_(std::move(main_loop_runs)) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0) {
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    fcntl(fds[1], F_SETFL, O_NONBLOCK);
    signal_fds[1] = fds[1];
    signal_fds[0] = fds[0];  // last: the handler writes once this is set
    signal_notifier_ = std::make_unique<QSocketNotifier>(signal_fds[1], QSocketNotifier::Read);
    connect(signal_notifier_.get(), &QSocketNotifier::activated, this, &SessionEnd::on_signal_pipe);
    catch_signals();
    // A signal that came before the pipe: the event loop takes it up once it runs.
    if (end_signalled) on_signal(0);
  }
  connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { end(); });
  qApp->installEventFilter(this);
}

SessionEnd::~SessionEnd() {
  signal(SIGTERM, SIG_DFL);
  signal(SIGHUP, SIG_DFL);
  signal_notifier_.reset();
  for (int& fd : signal_fds) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

bool SessionEnd::signalled() { return end_signalled != 0; }

void SessionEnd::clear() {
  ending_ = false;
  end_signalled = 0;
}

bool SessionEnd::eventFilter(QObject* watched, QEvent* event) {
  // Qt turns the session manager's "die" into a Quit event; it ends the session here
  // like a signal does, rather than closing windows behind the program's back.
  if (watched == qApp && event->type() == QEvent::Quit && !main_loop_runs_()) {
    end();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

void SessionEnd::on_signal_pipe() {
  char buf[64];
  while (read(signal_fds[1], buf, sizeof buf) > 0) {
  }
  end();
}

void SessionEnd::end() {
  if (ending_) return;
  ending_ = true;
  close_all_boxes();
  // Dialogs end as if cancelled; the holder's own end then saves.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible()) dialog->reject();
  emit session_ends();
}

SaveAtDisplayLoss::SaveAtDisplayLoss(void (*save)()) {
  // Registered at the first one, after Qt has set up: what exit() tears down of Qt's that was
  // made before then comes after the save.
  static const bool registered = std::atexit(run_exit_save) == 0;
  if (registered) exit_save = save;
}

SaveAtDisplayLoss::~SaveAtDisplayLoss() { exit_save = nullptr; }

}  // namespace gui
