// File names of the system (CP932) against the file system's names (UTF-8).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The file system's name for a CP932 path; nullopt when it has no UTF-8 form.
std::optional<std::string> fs_name(std::string_view cp932);

// The system's name for a file system name; nullopt when it cannot be named in CP932
// or holds a control character.
std::optional<std::string> system_name(std::string_view utf8);

// A folder only this user can use, for the instance guard and the activation socket:
// $XDG_RUNTIME_DIR, else a private 0700 folder under the temporary folder. Empty when
// no such folder can be had.
std::string runtime_dir();

}  // namespace platform
