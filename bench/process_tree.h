// A command's whole process tree, for the watchers that run one: the watcher becomes a child
// subreaper before it forks, so that the processes the command leaves when it ends (the
// program's launcher, its decoders) are reparented to the watcher, which reaps them and counts
// what they used.
#pragma once

#include <errno.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace tree {

// What a command and every process it left used. A process's wait4 rusage already holds the
// children it reaped itself (CPU summed, peak the largest), so each process counts once.
struct Usage {
  double cpu_ms = 0;           // user + system, of them all
  double peak_mib = 0;         // the command's own process
  double others_peak_mib = 0;  // the largest among the other processes
  // An upper bound of the memory of them all at once: the command's peak and the largest
  // other, which need not have come at the same moment.
  double all_peak_mib() const { return peak_mib + others_peak_mib; }
};

// Milliseconds of the monotonic clock since t0.
inline double since(const timespec& t0) {
  timespec t;
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return (t.tv_sec - t0.tv_sec) * 1e3 + (t.tv_nsec - t0.tv_nsec) / 1e6;
}

inline double cpu_ms(const rusage& ru) {
  return (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
}

inline double peak_mib(const rusage& ru) { return static_cast<double>(ru.ru_maxrss) / 1024; }

// Starts the command, this process the subreaper of all it leaves (orphans of the command come
// here instead of to init); -1 when either fails.
inline pid_t start_command(char** command) {
  if (::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execvp(command[0], command);
    std::perror(command[0]);
    ::_exit(127);
  }
  return pid;
}

// SIGTERM, and SIGKILL when the command has not ended within 10 s; its resource use.
inline rusage end_command(pid_t pid) {
  rusage ru{};
  int status = 0;
  ::kill(pid, SIGTERM);
  for (int i = 0; i < 1000; ++i) {
    if (::wait4(pid, &status, WNOHANG, &ru) == pid) return ru;
    ::usleep(10'000);
  }
  std::fprintf(stderr, "%s: the command outlived SIGTERM\n", program_invocation_short_name);
  ::kill(pid, SIGKILL);
  ::wait4(pid, &status, 0, &ru);
  return ru;
}

// Reaps every other descendant, waiting some 10 s at most for those still running: the
// program's own ones end when its process has gone.
inline void reap_rest(Usage& usage) {
  for (int i = 0; i < 1000;) {
    rusage ru{};
    int status = 0;
    const pid_t pid = ::wait4(-1, &status, WNOHANG, &ru);
    if (pid < 0 && errno == ECHILD) return;
    if (pid > 0) {
      usage.cpu_ms += cpu_ms(ru);
      usage.others_peak_mib = std::max(usage.others_peak_mib, peak_mib(ru));
      continue;
    }
    ::usleep(10'000);
    ++i;
  }
  std::fprintf(stderr, "%s: processes the command left still run after 10 s\n", program_invocation_short_name);
}

// Ends the command and reaps all it left.
inline Usage end_tree(pid_t pid) {
  const rusage own = end_command(pid);
  Usage usage{cpu_ms(own), peak_mib(own), 0};
  reap_rest(usage);
  return usage;
}

}  // namespace tree
