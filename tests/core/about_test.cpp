/*
 * Checks the lines of the about box, built from plain values so that no row depends on the machine
 * running the test.
 */
#include "core/about.h"

#include <gtest/gtest.h>

#include "base/cp932.h"

namespace {

using platform::OsVersion;

// Only the low 16 bits of the build are shown: 70000 - 65536 = 4464, and the Windows 95 row drops
// the version packed in its upper half. An unknown platform number gives an empty name, so the
// line starts with the blank.
TEST(AboutTexts, PlatformLine) {
  struct Case {
    OsVersion v;
    const char* line;
  } cases[] = {
      {{2, 4, 0, 1381}, "Windows NT 4.0 (Build 1381)"},
      {{1, 4, 10, (4u << 24) | (10u << 16) | 2222u}, "Windows 95 4.10 (Build 2222)"},
      {{3, 4, 0, 0}, " 4.0 (Build 0)"},
      {{-1, 1, 2, 3}, " 1.2 (Build 3)"},
      {{}, "Win32s 0.0 (Build 0)"},  // what a failed query leaves
      {{platform::kPlatformLinux, 6, 18, 44}, "Linux 6.18 (Build 44)"},
      {{platform::kPlatformLinux, 5, 4, 70000}, "Linux 5.4 (Build 4464)"},
      {{platform::kPlatformLinux, 2147483647, 10, 0xFFFFFFFFu}, "Linux 2147483647.10 (Build 65535)"},
  };
  for (const auto& c : cases) EXPECT_EQ(PlatformLine(c.v), c.line) << c.line;
}

// Bytes are divided by 1024 and rounded down, so 1000000 gives 976 and 1023 gives 0.
TEST(AboutTexts, MemoryLineInFullAboveTwoAndFourGiB) {
  struct Case {
    std::uint64_t bytes;
    const char* line;
  } cases[] = {
      {33554432, "MemoryAvailable : 32768 Kbytes"},
      {1000000, "MemoryAvailable : 976 Kbytes"},
      {0, "MemoryAvailable : 0 Kbytes"},
      {1023, "MemoryAvailable : 0 Kbytes"},
      {0x7FFFFFFFull, "MemoryAvailable : 2097151 Kbytes"},
      {0x80000000ull, "MemoryAvailable : 2097152 Kbytes"},  // wrapped negative in a 32-bit field
      {3ull << 30, "MemoryAvailable : 3145728 Kbytes"},
      {0x100000000ull, "MemoryAvailable : 4194304 Kbytes"},  // wrapped to 0
      {64ull << 30, "MemoryAvailable : 67108864 Kbytes"},
  };
  for (const auto& c : cases) EXPECT_EQ(MemoryLine(c.bytes), c.line) << c.line;
}

TEST(AboutTexts, VersionCaption) { EXPECT_EQ(VersionCaption(), base::sj("Version 1.4.17 (正式版)")); }

}  // namespace
