// Private-profile (INI) files with the Windows semantics the settings file relies on.
// Every call opens the file by its path; nothing is cached.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The value of key in section, or def when the file, the section or the key is absent.
// Names match ASCII case-insensitively; blanks around names and values are trimmed and
// one pair of matching quotes around a value is stripped; the first occurrence wins.
// At most buffer_size - 1 bytes are returned. All texts are CP932; path too.
std::string get_private_profile_string(std::string_view section, std::string_view key, std::string_view def,
                                       std::string_view path, std::size_t buffer_size = 1024);

// Sets key in section to value, creating the file and the section as needed. Returns
// false when the file (or, for a new file, its folder) cannot be written; otherwise the
// file is replaced atomically, keeping every other line and the file's mode.
bool write_private_profile_string(std::string_view section, std::string_view key, std::string_view value,
                                  std::string_view path);

}  // namespace platform
