#include "platform/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "base/cp932.h"

namespace platform {

std::optional<std::string> fs_name(std::string_view cp932) { return base::try_cp932_to_utf8(cp932); }

std::optional<std::string> system_name(std::string_view utf8) {
  // The system's names hold no control characters: a line break in a name would break
  // the line of the settings file that stores it.
  for (unsigned char c : utf8)
    if (c < 0x20 || c == 0x7F) return std::nullopt;
  return base::try_utf8_to_cp932(utf8);
}

std::string runtime_dir() {
  const uid_t uid = getuid();
  auto private_dir = [uid](const std::string& dir) {
    struct stat st {};
    return lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid && (st.st_mode & 077) == 0;
  };
  if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg && private_dir(xdg)) return xdg;
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/pomurika-" + std::to_string(uid);
  mkdir(dir.c_str(), 0700);
  return private_dir(dir) ? dir : std::string();
}

}  // namespace platform
