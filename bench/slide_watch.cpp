// Runs a command while counting the opens of the files in one folder (the pictures a slideshow
// loads), then ends it.
// Usage: slide_watch [-T SECONDS] (-n OPENS [-s SETTLE_MS] | -d MS) FOLDER -- COMMAND...
// -n ends the command SETTLE_MS (default 500) after the OPENSth open, so that the picture that
// open began is done and the next not begun; -d ends it MS after the start, whatever it opened.
// Prints "WALL_MS OPENS CPU_MS PEAK_MIB ALL_PEAK_MIB": the time from just before the fork to the
// SIGTERM, the opens by then (inotify, the folder's own opens left out), and as bench/paint_watch
// prints them the user + system time of the command and every process it left, the peak of the
// command's own process and that plus the largest peak of the others. Exit status 1 when the
// command ends first or the time (default 60 s) runs out, 2 on a usage or set-up error.
#include <poll.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "process_tree.h"

namespace {

[[noreturn]] void die(const char* what) {
  std::fprintf(stderr, "slide_watch: %s\n", what);
  std::exit(2);
}

// The opens of files in the folder among the events waiting.
int count_opens(int fd) {
  alignas(inotify_event) std::array<char, 4096> buffer;
  int opens = 0;
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got <= 0) return opens;
    for (ssize_t at = 0; at < got;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buffer.data() + at);
      if ((e->mask & IN_OPEN) && !(e->mask & IN_ISDIR) && e->len > 0) ++opens;
      at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  double limit_s = 60, settle_ms = 500, duration_ms = -1;
  int wanted = 0;
  int opt;
  while ((opt = ::getopt(argc, argv, "+T:n:s:d:")) != -1) {
    if (opt == 'T') {
      limit_s = std::atof(optarg);
    } else if (opt == 'n') {
      wanted = std::atoi(optarg);
    } else if (opt == 's') {
      settle_ms = std::atof(optarg);
    } else if (opt == 'd') {
      duration_ms = std::atof(optarg);
    } else {
      return 2;
    }
  }
  if (argc - optind < 3 || std::strcmp(argv[optind + 1], "--") != 0 || (wanted > 0) == (duration_ms >= 0))
    die("usage: slide_watch [-T SECONDS] (-n OPENS [-s SETTLE_MS] | -d MS) FOLDER -- COMMAND...");
  char** command = argv + optind + 2;

  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch < 0 || ::inotify_add_watch(watch, argv[optind], IN_OPEN) < 0) die("cannot watch the folder");
  timespec t0;
  ::clock_gettime(CLOCK_MONOTONIC, &t0);
  const pid_t pid = tree::start_command(command);
  if (pid < 0) die("cannot start the command as the subreaper of its processes");
  int opens = 0;
  double end_ms = duration_ms;
  while (end_ms < 0 || tree::since(t0) < end_ms) {
    pollfd p{watch, POLLIN, 0};
    ::poll(&p, 1, 5);
    opens += count_opens(watch);
    if (end_ms < 0 && opens >= wanted) end_ms = tree::since(t0) + settle_ms;
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      std::fprintf(stderr, "slide_watch: the command ended (status %d) after %d opens\n", status, opens);
      return 1;
    }
    if (tree::since(t0) > limit_s * 1e3) {
      std::fprintf(stderr, "slide_watch: %d opens of %d after %.0f s\n", opens, wanted, limit_s);
      tree::end_tree(pid);
      return 1;
    }
  }
  const double wall_ms = tree::since(t0);
  const tree::Usage usage = tree::end_tree(pid);
  opens += count_opens(watch);
  std::printf("%.1f %d %.1f %.1f %.1f\n", wall_ms, opens, usage.cpu_ms, usage.peak_mib, usage.all_peak_mib());
  return 0;
}
