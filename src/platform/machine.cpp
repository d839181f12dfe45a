/*
 * Reports the system's version and available memory through a replaceable Machine. The real one
 * only fetches text from uname and /proc/meminfo; linux_version and mem_available parse it and
 * work on any text.
 */
#include "platform/machine.h"

#include <sys/utsname.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

namespace platform {

namespace {

// The decimal digits at the front of s, held at max; the rest of s is left in s.
std::uint64_t take_number(std::string_view& s, std::uint64_t max) {
  std::uint64_t v = 0;
  while (!s.empty() && s.front() >= '0' && s.front() <= '9') {
    // Digits past max are still consumed, so parsing goes on behind them. The largest max passed
    // is 2^54 - 1, so v * 10 + 9 cannot overflow.
    v = std::min(max, v * 10 + static_cast<std::uint64_t>(s.front() - '0'));
    s.remove_prefix(1);
  }
  return v;
}

class RealMachine final : public Machine {
 public:
  OsVersion os_version() override {
    utsname u{};
    if (uname(&u) != 0) return {};
    return linux_version(u.release);
  }

  std::uint64_t available_memory() override {
    std::ifstream in("/proc/meminfo", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return mem_available(text);
  }
};

RealMachine real_machine;
Machine* current = &real_machine;

}  // namespace

Machine& machine() { return *current; }

Machine* set_machine(Machine* replacement) {
  Machine* previous = current;
  // Null brings the real machine back. The replacement is not owned and must outlive its use.
  current = replacement ? replacement : &real_machine;
  return previous;
}

OsVersion linux_version(std::string_view release) {
  constexpr auto kIntMax = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
  OsVersion v{kPlatformLinux, 0, 0, 0};
  std::uint64_t parts[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    // "6.8.0-45-generic" gives 6, 8 and 0, stopping at the "-"; parts not reached stay 0, as the
    // build does for "6.8-rc1".
    parts[i] = take_number(release, i < 2 ? kIntMax : std::numeric_limits<std::uint32_t>::max());
    if (release.empty() || release.front() != '.') break;
    release.remove_prefix(1);
  }
  v.major = static_cast<std::int32_t>(parts[0]);
  v.minor = static_cast<std::int32_t>(parts[1]);
  v.build = static_cast<std::uint32_t>(parts[2]);
  return v;
}

std::uint64_t mem_available(std::string_view meminfo) {
  constexpr std::string_view key = "MemAvailable:";
  for (std::size_t at = 0; at < meminfo.size();) {
    std::size_t end = meminfo.find('\n', at);
    if (end == std::string_view::npos) end = meminfo.size();
    std::string_view line = meminfo.substr(at, end - at);
    // For a last line without a newline this lies past the end and stops the loop.
    at = end + 1;
    if (!line.starts_with(key)) continue;
    line.remove_prefix(key.size());
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    // The kernel gives kibibytes.
    constexpr std::uint64_t kMaxKib = std::numeric_limits<std::uint64_t>::max() / 1024;
    // The cap keeps the product within 64 bits; "MemAvailable:   2048 kB" gives 2097152.
    return take_number(line, kMaxKib) * 1024;
  }
  // No such line, or an empty text because the file could not be read.
  return 0;
}

}  // namespace platform
