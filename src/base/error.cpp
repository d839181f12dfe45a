/*
 * Builds report texts on copies of its arguments; a pattern without "%s" comes back unchanged.
 */
#include "base/error.h"

#include "base/cp932.h"

namespace base {

std::string fill(std::string_view pattern, std::string_view arg) {
  std::string out(pattern);
  if (auto at = out.find("%s"); at != std::string::npos) out.replace(at, 2, arg);
  return out;
}

std::string with_full_stop(std::string_view message) {
  std::string out(message);
  std::string_view last = last_char(message);
  // "!" (0x21) gets no stop, "a" (0x61) does.
  if (!last.empty() && std::string_view(last) > std::string_view(".")) out += '.';
  return out;
}

}  // namespace base
