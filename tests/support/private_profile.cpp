/*
 * Both functions build a new platform::Profile per call, so nothing carries over between calls but
 * what is in the file.
 */
#include "support/private_profile.h"

#include "platform/profile.h"

namespace testing_support {

std::string get_private_profile_string(std::string_view section, std::string_view key, std::string_view def,
                                       std::string_view path, std::size_t buffer_size) {
  return platform::Profile(path).get(section, key, def, buffer_size);
}

bool write_private_profile_string(std::string_view section, std::string_view key, std::string_view value,
                                  std::string_view path) {
  platform::Profile profile(path);
  profile.set(section, key, value);
  // save() yields a value that is true on failure, hence the negation.
  return !profile.save();
}

}  // namespace testing_support
