// File names of the system (CP932) against the file system's names (bytes, mostly UTF-8).
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The file system's name for a CP932 path; nullopt when it holds bytes that are no
// CP932 character (a settings file written by hand).
std::optional<std::string> fs_name(std::string_view cp932);

// The system's name for a file system name. Every name has one: what CP932 cannot write
// travels as escape characters (base/cp932.h), so fs_name gives the same bytes back and a
// name never holds a line break or other control character.
std::string system_name(std::string_view bytes);

// Where the instance guard and the activation socket live, from the user id alone.
struct RuntimeDir {
  std::string path;     // empty when no private folder can be had
  std::string problem;  // why not, for the user (UTF-8)
};

// <run_root>/<uid> when it is a folder of the user closed to others, else the folder
// <tmp_root>/pomurika-<uid>, made 0700 when missing and taken only when it is a real
// folder of the user closed to others.
RuntimeDir find_runtime_dir(const std::string& run_root, const std::string& tmp_root, uid_t uid);

// find_runtime_dir("/run/user", "/tmp", getuid()): every start of the same user finds the
// same folder, whatever the environment says.
RuntimeDir runtime_folder();

// The path of runtime_folder(); empty when there is none.
std::string runtime_dir();

}  // namespace platform
