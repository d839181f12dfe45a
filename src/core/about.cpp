/*
 * Builds the about box's lines from the release constant and the values passed in; nothing here
 * queries the machine.
 */
#include "core/about.h"

#include "base/cp932.h"

std::string VersionCaption() { return base::sj("Version ") + kReleaseVersion + base::sj(" (正式版)"); }

std::string PlatformLine(const platform::OsVersion& v) {
  std::string name;
  switch (v.platform_id) {
    case platform::kPlatformWin32s:
      name = "Win32s";
      break;
    case platform::kPlatformWindows95:
      name = "Windows 95";
      break;
    case platform::kPlatformWindowsNT:
      name = "Windows NT";
      break;
    case platform::kPlatformLinux:
      name = "Linux";
      break;
    default:
      break;
  }
  // The mask drops the high word: a build of 0x04000457 prints as 1111.
  return name + " " + std::to_string(v.major) + "." + std::to_string(v.minor) + " (Build " +
         std::to_string(v.build & 0xFFFFu) + ")";
}

std::string MemoryLine(std::uint64_t available_bytes) {
  // Integer division rounds down, so 2047 bytes read as 1 Kbytes.
  return "MemoryAvailable : " + std::to_string(available_bytes / 1024) + " Kbytes";
}
