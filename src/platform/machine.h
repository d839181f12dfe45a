// What the about box tells of the machine: the operating system's version and the
// available memory. Tests install their own answers.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// Platform ids of the version record; Linux takes one that no other system uses.
enum : std::int32_t { kPlatformWin32s = 0, kPlatformWindows95 = 1, kPlatformWindowsNT = 2, kPlatformLinux = 16 };

struct OsVersion {
  std::int32_t platform_id = 0;
  std::int32_t major = 0;
  std::int32_t minor = 0;
  std::uint32_t build = 0;
};

class Machine {
 public:
  virtual ~Machine() = default;
  // All zero when the system cannot be asked.
  virtual OsVersion os_version() = 0;
  // Bytes of memory available to programs right now; 0 when unknown.
  virtual std::uint64_t available_memory() = 0;
};

// The real machine, unless a test has installed its own.
Machine& machine();
// Installs a replacement (nullptr restores the real one); returns the previous one.
Machine* set_machine(Machine* replacement);

// A kernel release such as "6.1.0-18-amd64": major, minor and the third number as the
// build (6, 1, 0); a missing or non-numeric part counts 0.
OsVersion linux_version(std::string_view release);

// The MemAvailable line of a /proc/meminfo text, in bytes; 0 without one.
std::uint64_t mem_available(std::string_view meminfo);

}  // namespace platform
