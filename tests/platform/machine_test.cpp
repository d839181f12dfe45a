/*
 * Checks the parsing of kernel release strings and of meminfo text on fixed inputs, then asks the
 * running machine for both values.
 */
#include "platform/machine.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::kPlatformLinux;

// Numbers are read up to the first character that does not fit, and absent parts are 0: "4.19-rc3"
// gives 4, 19, 0, and its 3 is not taken as the build. Numbers too large stop at the top of their
// type, signed for major and minor, unsigned for build.
TEST(Machine, KernelReleaseToVersion) {
  struct Case {
    const char* release;
    std::int32_t major, minor;
    std::uint32_t build;
  } cases[] = {
      {"6.1.0-18-amd64", 6, 1, 0},
      {"6.18.44-fc-v1607", 6, 18, 44},
      {"5.15.167.4-microsoft-standard-WSL2", 5, 15, 167},
      {"6.8", 6, 8, 0},
      {"4.19-rc3", 4, 19, 0},
      {"3", 3, 0, 0},
      {"", 0, 0, 0},
      {"abc", 0, 0, 0},
      {"99999999999.99999999999.99999999999", 2147483647, 2147483647, 4294967295u},
  };
  for (const auto& c : cases) {
    const auto v = platform::linux_version(c.release);
    EXPECT_EQ(v.platform_id, kPlatformLinux) << c.release;
    EXPECT_EQ(v.major, c.major) << c.release;
    EXPECT_EQ(v.minor, c.minor) << c.release;
    EXPECT_EQ(v.build, c.build) << c.release;
  }
}

TEST(Machine, MemAvailableInBytes) {
  const std::string head = "MemTotal:       32768000 kB\nMemFree:         1000000 kB\n";
  struct Case {
    std::string text;
    std::uint64_t bytes;
  } cases[] = {
      {head + "MemAvailable:   24352204 kB\nBuffers: 1 kB\n", 24352204ull * 1024},
      {head + "MemAvailable:    5242880 kB", 5ull << 30},  // above 4 GiB, no line end
      {"MemAvailable: 0 kB\n", 0},
      {head, 0},                     // an old kernel without the line
      {"XMemAvailable: 5 kB\n", 0},  // only a line that begins with the key
      {"MemAvailable:99999999999999999999999 kB\n", (UINT64_MAX / 1024) * 1024},
  };
  // The oversized case expects 2^64 - 1024, the largest multiple of 1024 in 64 bits, so the
  // product must not wrap round.
  for (const auto& c : cases) EXPECT_EQ(platform::mem_available(c.text), c.bytes) << c.text;
}

TEST(Machine, RealMachineAnswers) {
  const auto v = platform::machine().os_version();
  EXPECT_EQ(v.platform_id, kPlatformLinux);
  EXPECT_GT(v.major, 0);
  EXPECT_GT(platform::machine().available_memory(), 0u);
}

}  // namespace
