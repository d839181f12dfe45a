/*
 * Forks children that put limits on themselves through the decode functions, then judges each by
 * how it ended or by what /proc says of it. In the children, exit status 0 means the behaviour
 * wanted, 1 the opposite, and 100 that the restriction could not be set up, so a broken setup
 * can't pass for a working one. Restrictions bind the process that asks for them, hence a fresh
 * child per case, leaving the test runner itself unrestricted. The last test needs no child: it
 * checks the arithmetic of the budget.
 */
#include "decode/confine.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/syscall.h>
#include <sys/un.h>

#include <csignal>
#include <cstring>
#include <cstdlib>
#include <functional>
#include <string>

#include "decode/worker.h"
#include "support/test_support.h"

namespace {

// How a child ended: "signal N", "exit N".
std::string end_of(pid_t pid) {
  int status = 0;
  // Blocks until the child is gone and reaps it, so a pid can be passed here once; a second wait
  // would give "lost".
  if (::waitpid(pid, &status, 0) != pid) return "lost";
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "exit " + std::to_string(WEXITSTATUS(status));
}

// Runs body in a child set up as a decoder process is, with a small file and a socket as its
// picture and channel, so that its budget is the floor. The body's result is the exit status:
// 0 when the call failed as it should.
std::string confined(const std::function<int()>& body) {
  // pair[1] becomes the child's channel. The parent drops its copies after the fork and learns the
  // outcome from the exit status alone.
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return "no socket";
  const testing_support::TempDir dir;
  testing_support::write_file(dir.path() + "/tiny.png", std::string(30, 'x'));
  const int picture = ::open((dir.path() + "/tiny.png").c_str(), O_RDONLY | O_CLOEXEC);
  const pid_t pid = ::fork();
  if (pid == 0) {
    decode::Budget budget;
    // Leaving through _exit skips the destructors and exit handlers inherited from the test
    // runner, which belong to the parent.
    if (!decode::enter_confinement(picture, pair[1], budget)) ::_exit(100);
    ::_exit(body());
  }
  ::close(picture);
  ::close(pair[0]);
  ::close(pair[1]);
  // Waits before dir goes out of scope, so the folder outlives the child.
  return end_of(pid);
}

// SIGSYS is how a seccomp filter kills. A forbidden call that merely returned an error would end
// as "exit 0" and not match this.
const std::string kKilled = "signal " + std::to_string(SIGSYS);

void* thread_body(void*) { return nullptr; }

TEST(Confinement, EveryForbiddenCallEndsTheProcessOrFails) {
  // body runs in the child after confinement; end is the exact text end_of must give for it.
  struct Case {
    const char* name;
    std::function<int()> body;
    std::string end;
  };
  // Descriptors 3 and 4 in these bodies are the picture and the channel as the confined child sees
  // them, whatever numbers they had in the parent. Bodies expected to be killed return 1 if the
  // call succeeds, so the mismatch shows in the message.
  const Case cases[] = {
      {"open a file", [] { return ::open("/etc/passwd", O_RDONLY) >= 0; }, kKilled},
      {"open a path relative to the picture", [] { return ::openat(3, "x", O_RDONLY) >= 0; }, kKilled},
      {"stat a path", [] {
         struct stat st;
         return ::stat("/etc/passwd", &st) == 0;
       }, kKilled},
      {"socket", [] { return ::socket(AF_INET, SOCK_STREAM, 0) >= 0; }, kKilled},
      {"connect", [] {
         // Uses the channel's own descriptor: holding an open socket must not allow connecting it
         // elsewhere.
         sockaddr_un a{};
         a.sun_family = AF_UNIX;
         return ::connect(4, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
       }, kKilled},
      {"execve", [] {
         char* const argv[] = {const_cast<char*>("/bin/true"), nullptr};
         return ::execve("/bin/true", argv, nullptr) == 0;
       }, kKilled},
      {"fork", [] { return ::fork() >= 0; }, kKilled},
      {"vfork", [] { return static_cast<int>(::syscall(SYS_vfork) >= 0); }, kKilled},
      {"ptrace", [] { return ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == 0; }, kKilled},
      {"kill another process", [] { return ::kill(::getppid(), 0) == 0; }, kKilled},
      {"raise its own limit", [] {
         const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
         return ::setrlimit(RLIMIT_AS, &unlimited) == 0;
       }, kKilled},
      {"make memory executable", [] {
         // The page starts out writable and not executable; it is the later change to PROT_EXEC
         // that must be fatal.
         void* p = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
         return ::mprotect(p, 4096, PROT_READ | PROT_EXEC) == 0;
       }, kKilled},
      {"write past its memory limit", [] {
         // 1 GiB, against a floor of 256 MiB for a 30-byte file. The limit shows as malloc giving
         // null, not as a signal, so the body returns 0 and the end is "exit 0".
         const std::size_t bytes = std::size_t{1} << 30;
         void* p = std::malloc(bytes);
         if (p) std::memset(p, 1, bytes);
         return p != nullptr;
       }, "exit 0"},
      // What decoding needs goes on working.
      {"a thread of its own", [] {
         // Both pthread calls return 0 on success, so join's result can serve as the exit status
         // directly.
         pthread_t t;
         if (pthread_create(&t, nullptr, thread_body, nullptr) != 0) return 1;
         return pthread_join(t, nullptr);
       }, "exit 0"},
      {"read the picture", [] {
         char c;
         return ::pread(3, &c, 1, 0) == 1 ? 0 : 1;
       }, "exit 0"},
      {"only the picture and the channel are open", [] {
         // Compares "should be open" with "is open" for 1024 numbers, so a missing 3 or 4 fails
         // just as a leftover does. Descriptors 0, 1 and 2 must be closed as well.
         for (int fd = 0; fd < 1024; ++fd)
           if ((fd == 3 || fd == 4) != (::fcntl(fd, F_GETFD) >= 0)) return 1;
         return 0;
       }, "exit 0"},
  };
  for (const Case& c : cases) EXPECT_EQ(confined(c.body), c.end) << c.name;
}

TEST(Confinement, StatusShowsTheFilterAndNoNewPrivileges) {
  int pair[2];
  ASSERT_EQ(::pipe(pair), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pair[0]);
    decode::Budget budget;
    // One pipe end stands in for both picture and channel, since nothing is decoded here.
    if (!decode::enter_confinement(pair[1], pair[1], budget)) ::_exit(100);
    char c = 0;
    // A return of 0 is the sole way out of the loop; an error, -1, goes round again. The process
    // thus stays around for /proc to describe.
    while (::read(3, &c, 1) != 0) {  // until the parent has looked
    }
    ::_exit(0);
  }
  ::close(pair[1]);
  // The child holds the pipe's write end until it is confined; its status then says so.
  std::string status;
  // Polls, as the child may not have reached the filter yet: 500 rounds of 10 ms, about 5 s at
  // most. Mode 2 in the Seccomp field means a filter is installed.
  for (int i = 0; i < 500 && status.find("Seccomp:\t2") == std::string::npos; ++i) {
    ::usleep(10000);
    // The entry exists even if the child has already died, because it is not reaped until end_of
    // below.
    std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "re");
    ASSERT_NE(f, nullptr);
    // Starts each snapshot afresh, so the checks at the end judge the latest one.
    status.clear();
    char line[256];
    while (std::fgets(line, sizeof line, f)) status += line;
    std::fclose(f);
  }
  ::kill(pid, SIGKILL);
  // Called to reap the killed child; its text is of no interest.
  end_of(pid);
  ::close(pair[0]);
  EXPECT_NE(status.find("Seccomp:\t2"), std::string::npos) << status;
  EXPECT_NE(status.find("NoNewPrivs:\t1"), std::string::npos) << status;
}

TEST(Confinement, LandlockAloneLeavesNoFileToOpen) {
  if (decode::landlock_abi() == 0) GTEST_SKIP() << "the kernel has no Landlock";
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (!decode::restrict_file_system()) ::_exit(100);
    // No system call filter is in place here, so the open returns and errno can be examined. A
    // process can normally read its own executable, so EACCES points to Landlock.
    const int fd = ::open("/proc/self/exe", O_RDONLY);
    ::_exit(fd < 0 && errno == EACCES ? 0 : 1);
  }
  EXPECT_EQ(end_of(pid), "exit 0");
}

TEST(Confinement, CpuTimeIsLimited) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    decode::Budget budget;
    // 64 MiB is ample for a loop that allocates nothing; the 1 s of CPU time is what must run out.
    budget.memory = std::uint64_t{64} << 20;
    budget.cpu_seconds = 1;
    if (!decode::limit_resources(budget)) ::_exit(100);
    for (;;) asm volatile("" ::: "memory");  // spins without being optimised away
  }
  // SIGXCPU comes from the soft limit; reaching the hard limit would give SIGKILL instead.
  EXPECT_EQ(end_of(pid), "signal " + std::to_string(SIGXCPU));
}

TEST(Confinement, BudgetOfATinyFileIsTheFloorAndGrowsWithTheFile) {
  const std::uint64_t MiB = std::uint64_t{1} << 20;
  struct Case {
    std::uint64_t file, available, memory, cpu;
  };
  // The rows fit 1024 bytes of memory per file byte, at least 256 MiB, and 4 s plus 1 s per MiB,
  // at most 120 s: 8 MiB gives 8192 MiB and 4 + 8 = 12 s. A nonzero available caps memory, even
  // below the floor, and leaves the time alone; 0 means no cap.
  const Case cases[] = {
      {30, 0, 256 * MiB, 4},
      {30, 100 * MiB, 100 * MiB, 4},
      {8 * MiB, 0, 8 * 1024 * MiB, 12},
      {8 * MiB, 2048 * MiB, 2048 * MiB, 12},
      {std::uint64_t{1} << 40, 0, std::uint64_t{1} << 50, 120},
  };
  for (const Case& c : cases) {
    const decode::Budget b = decode::budget_for(c.file, c.available);
    EXPECT_EQ(b.memory, c.memory) << c.file;
    EXPECT_EQ(b.cpu_seconds, c.cpu) << c.file;
    // Wall time must exceed CPU time, 12 s needing more than 12000 ms, or a busy decoder would be
    // stopped before using its allowance.
    EXPECT_GT(b.wall_ms, b.cpu_seconds * 1000) << c.file;
  }
}

}  // namespace
