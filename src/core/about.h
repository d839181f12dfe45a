// The texts of the about box that depend on the release and on the machine.
#pragma once

#include <cstdint>
#include <string>

#include "platform/machine.h"

// The release, as the program reports it on the command line.
inline constexpr char kReleaseVersion[] = "1.4.17";

// "Version 1.4.17 (正式版)", CP932.
std::string VersionCaption();

// The system's name, " ", major "." minor, " (Build ", the low 16 bits of the build, ")".
// An unknown platform has no name, so its line begins with the blank.
std::string PlatformLine(const platform::OsVersion& v);

// "MemoryAvailable : N Kbytes" with N the whole kibibytes of available_bytes, in full
// however large.
std::string MemoryLine(std::uint64_t available_bytes);
