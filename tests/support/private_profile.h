// One key at a time, each call reading the whole file and each write saving it: the
// per-key form of platform::Profile that the profile tests check its rules through.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace testing_support {

// The value of key in section of the file at path, or def (see Profile::get).
std::string get_private_profile_string(std::string_view section, std::string_view key, std::string_view def,
                                       std::string_view path, std::size_t buffer_size = 1024);

// Sets one key of the file at path and saves it (see Profile::set and Profile::save);
// whether the save succeeded.
bool write_private_profile_string(std::string_view section, std::string_view key, std::string_view value,
                                  std::string_view path);

}  // namespace testing_support
