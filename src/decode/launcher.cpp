#include "decode/launcher.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "base/cp932.h"
#include "base/error.h"
#include "decode/worker.h"

namespace decode {

namespace {

int launcher_channel = -1;

// Decoders that ended; one ended by a signal other than the window's SIGKILL (its filter's
// SIGSYS, the CPU limit's SIGXCPU, a fault) is told on stderr, which the session's log keeps.
void reap() {
  int status = 0;
  pid_t pid = 0;
  while ((pid = ::waitpid(-1, &status, WNOHANG)) > 0) {
    if (WIFSIGNALED(status) && WTERMSIG(status) != SIGKILL)
      std::fprintf(stderr, "pomurika: a picture decoder ended by signal %d (%s)\n", WTERMSIG(status),
                   sigabbrev_np(WTERMSIG(status)) ? sigabbrev_np(WTERMSIG(status)) : "?");
  }
}

[[noreturn]] void serve(int channel) {
  for (;;) {
    pollfd p{channel, POLLIN, 0};
    // Decoders still running are reaped within a second of their end.
    ::poll(&p, 1, 1000);
    reap();
    if (p.revents == 0) continue;
    LaunchRequest request;
    std::array<int, 2> fds{-1, -1};
    std::size_t count = 0;
    const ssize_t got = receive_packet(channel, &request, sizeof request, fds, count, true);
    if (got == 0 || (got < 0 && errno != EMSGSIZE)) ::_exit(0);  // the window's process is gone
    std::int32_t status = EPROTO;
    int pidfd = -1;
    if (got == static_cast<ssize_t>(sizeof request) && count == 2) {
      const pid_t pid = ::fork();
      if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::prctl(PR_SET_NAME, "pomurika-decode");
        ::close(channel);
        run_worker(fds[0], fds[1], request);
      }
      // A child is not reaped before the next round, so its number is still its own.
      if (pid > 0) pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
      status = pidfd >= 0 ? 0 : errno;
      if (pid > 0 && pidfd < 0) ::kill(pid, SIGKILL);
    }
    for (std::size_t i = 0; i < count; ++i) ::close(fds[i]);
    if (pidfd >= 0) {
      send_packet(channel, &status, sizeof status, {&pidfd, 1});
      ::close(pidfd);
    } else {
      send_packet(channel, &status, sizeof status);
    }
  }
}

[[noreturn]] void cannot_start() { throw base::Error(base::sj("画像を読み込むﾌﾟﾛｾｽを起動できません")); }

}  // namespace

void Launcher::start() {
  if (launcher_channel >= 0) return;
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return;
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(pair[0]);
    ::close(pair[1]);
    return;
  }
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(0);
    ::prctl(PR_SET_NAME, "pomurika-launch");
    // The window's signal handlers are not the launcher's: a session's end ends it at once.
    for (int s : {SIGTERM, SIGHUP, SIGINT, SIGPIPE}) std::signal(s, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Only its channel and the standard streams: the instance guard's lock stays the window's.
    if (::dup3(pair[1], 3, O_CLOEXEC) < 0) ::_exit(1);
    ::close_range(4, ~0U, 0);
    serve(3);
  }
  ::close(pair[1]);
  launcher_channel = pair[0];
}

bool Launcher::started() { return launcher_channel >= 0; }

Launched Launcher::launch(int picture_fd, const LaunchRequest& request) {
  if (launcher_channel < 0) cannot_start();
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) cannot_start();
  const std::array<int, 2> handed{picture_fd, pair[1]};
  const bool sent = send_packet(launcher_channel, &request, sizeof request, handed);
  ::close(pair[1]);
  std::int32_t status = -1;
  std::array<int, 1> pidfd{-1};
  std::size_t count = 0;
  if (!sent || receive_packet(launcher_channel, &status, sizeof status, pidfd, count, true) !=
                   static_cast<ssize_t>(sizeof status) ||
      status != 0 || count != 1) {
    if (count == 1) ::close(pidfd[0]);
    ::close(pair[0]);
    cannot_start();
  }
  return {pair[0], pidfd[0]};
}

}  // namespace decode
