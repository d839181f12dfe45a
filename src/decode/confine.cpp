#include "decode/confine.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

namespace decode {

namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
constexpr std::uint64_t kMemoryFloor = 256 * kMiB;
// A picture's pixels are rarely more than a thousand times its compressed bytes (deflate's
// limit is 1032 : 1), and a hostile file that claims more gets only the floor.
constexpr std::uint64_t kExpansion = 1024;
constexpr std::uint64_t kCpuFloor = 4;
constexpr std::uint64_t kCpuCeiling = 120;

// The address space the process holds now (VmSize), 0 when /proc does not say.
std::uint64_t address_space_now() {
  std::FILE* f = std::fopen("/proc/self/statm", "re");
  if (!f) return 0;
  unsigned long long pages = 0;
  const int got = std::fscanf(f, "%llu", &pages);
  std::fclose(f);
  return got == 1 ? pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

bool set_limit(int resource, std::uint64_t value, std::uint64_t hard) {
  const rlimit limit{value, hard};
  return ::setrlimit(resource, &limit) == 0;
}

// Every file-system right of the ABI.
std::uint64_t file_system_rights(int abi) {
  std::uint64_t rights = (LANDLOCK_ACCESS_FS_MAKE_SYM << 1) - 1;
  if (abi >= 2) rights |= LANDLOCK_ACCESS_FS_REFER;
  if (abi >= 3) rights |= LANDLOCK_ACCESS_FS_REFER << 1;  // truncate
  if (abi >= 5) rights |= LANDLOCK_ACCESS_FS_REFER << 2;  // ioctl on devices
  return rights;
}

// An argument equal to value, or whose bits under mask equal value.
scmp_arg_cmp arg_is(unsigned arg, scmp_datum_t value) { return {arg, SCMP_CMP_EQ, value, 0}; }
scmp_arg_cmp arg_bits(unsigned arg, scmp_datum_t mask, scmp_datum_t value) {
  return {arg, SCMP_CMP_MASKED_EQ, mask, value};
}

struct FilterDeleter {
  void operator()(void* ctx) const { seccomp_release(ctx); }
};

}  // namespace

Budget budget_for(std::uint64_t file_size, std::uint64_t available) {
  Budget b;
  const std::uint64_t wanted = file_size > UINT64_MAX / kExpansion ? UINT64_MAX : file_size * kExpansion;
  b.memory = std::max(kMemoryFloor, wanted);
  if (available > 0) b.memory = std::min(b.memory, available);
  // A 24-megapixel progressive JPEG of 8 MB decodes in some 1.2 s: a second a MiB is far beyond.
  b.cpu_seconds = std::clamp(kCpuFloor + file_size / kMiB, kCpuFloor, kCpuCeiling);
  // A decoder on a loaded machine gets a share of a core.
  b.wall_ms = (3 * b.cpu_seconds + 5) * 1000;
  return b;
}

int landlock_abi() {
  const long abi = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
  return abi > 0 ? static_cast<int>(abi) : 0;
}

bool limit_resources(const Budget& budget) {
  const std::uint64_t held = address_space_now();
  if (held == 0) return false;
  const std::uint64_t space = held + budget.memory + kAddressSlack;
  // SIGXCPU at the CPU limit, which the launcher tells; SIGKILL a second later if it is caught.
  return set_limit(RLIMIT_AS, space, space) && set_limit(RLIMIT_CPU, budget.cpu_seconds, budget.cpu_seconds + 1) &&
         set_limit(RLIMIT_CORE, 0, 0) && ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
}

bool restrict_file_system() {
  const int abi = landlock_abi();
  if (abi == 0) return true;  // an older kernel: seccomp alone keeps files closed
  landlock_ruleset_attr attr{};
  attr.handled_access_fs = file_system_rights(abi);
  const long ruleset = ::syscall(SYS_landlock_create_ruleset, &attr, sizeof attr, 0);
  if (ruleset < 0) return false;
  const int fd = static_cast<int>(ruleset);
  const bool ok = ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::syscall(SYS_landlock_restrict_self, fd, 0) == 0;
  ::close(fd);
  return ok;
}

bool filter_system_calls() {
  const std::unique_ptr<void, FilterDeleter> ctx(seccomp_init(SCMP_ACT_KILL_PROCESS));
  if (!ctx) return false;
  bool ok = true;
  auto allow = [&](int call) { ok = ok && seccomp_rule_add(ctx.get(), SCMP_ACT_ALLOW, call, 0) == 0; };
  // Reading the picture, writing to the channel, the pixels' shared memory, the allocator.
  for (int call : {SCMP_SYS(read), SCMP_SYS(pread64), SCMP_SYS(readv), SCMP_SYS(lseek), SCMP_SYS(fstat),
                   SCMP_SYS(write), SCMP_SYS(writev), SCMP_SYS(sendmsg), SCMP_SYS(sendto), SCMP_SYS(close),
                   SCMP_SYS(memfd_create), SCMP_SYS(ftruncate), SCMP_SYS(fcntl), SCMP_SYS(munmap),
                   SCMP_SYS(mremap), SCMP_SYS(madvise), SCMP_SYS(brk), SCMP_SYS(getrandom)})
    allow(call);
  // A decoder's own threads (libheif's codecs start them) and time.
  for (int call : {SCMP_SYS(futex), SCMP_SYS(set_robust_list), SCMP_SYS(rseq), SCMP_SYS(sched_yield),
                   SCMP_SYS(sched_getaffinity), SCMP_SYS(getpid), SCMP_SYS(gettid), SCMP_SYS(clock_gettime),
                   SCMP_SYS(clock_getres), SCMP_SYS(gettimeofday), SCMP_SYS(clock_nanosleep), SCMP_SYS(nanosleep),
                   SCMP_SYS(rt_sigprocmask), SCMP_SYS(rt_sigreturn), SCMP_SYS(rt_sigaction), SCMP_SYS(sigaltstack),
                   SCMP_SYS(membarrier), SCMP_SYS(sysinfo), SCMP_SYS(exit), SCMP_SYS(exit_group)})
    allow(call);
  auto rule = [&](int call, scmp_arg_cmp cmp) {
    ok = ok && seccomp_rule_add(ctx.get(), SCMP_ACT_ALLOW, call, 1, cmp) == 0;
  };
  // No memory made executable: nothing is loaded or compiled at run time.
  rule(SCMP_SYS(mmap), arg_bits(2, PROT_EXEC, 0));
  rule(SCMP_SYS(mprotect), arg_bits(2, PROT_EXEC, 0));
  // A thread, never a process.
  rule(SCMP_SYS(clone), arg_bits(0, CLONE_THREAD, CLONE_THREAD));
  // The status of an open descriptor, never of a path.
  rule(SCMP_SYS(newfstatat), arg_bits(3, AT_EMPTY_PATH, AT_EMPTY_PATH));
  // Codec threads name themselves.
  rule(SCMP_SYS(prctl), arg_is(0, PR_SET_NAME));
  // Limits may be read, never raised.
  rule(SCMP_SYS(prlimit64), arg_is(2, 0));
  // abort() signals its own process.
  rule(SCMP_SYS(tgkill), arg_is(0, static_cast<scmp_datum_t>(::getpid())));
  // clone3's flags lie in memory a filter cannot read: the C library then falls back to clone.
  ok = ok && seccomp_rule_add(ctx.get(), SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0) == 0;
  return ok && seccomp_load(ctx.get()) == 0;
}

bool confine(const Budget& budget) {
  return limit_resources(budget) && ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && restrict_file_system() &&
         filter_system_calls();
}

}  // namespace decode
