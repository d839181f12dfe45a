#include "platform/paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/cp932.h"
#include "platform/safe_read.h"

namespace platform {

namespace {

// The runtime folder gives the group and others no rights at all.
constexpr mode_t kClosedToOthers = 077;

std::string owner_name(uid_t uid) {
  std::string name = "uid " + std::to_string(uid);
  passwd pw{};
  passwd* found = nullptr;
  char buf[4096];
  if (getpwuid_r(uid, &pw, buf, sizeof buf, &found) == 0 && found)
    name = std::string(found->pw_name) + " (" + name + ")";
  return name;
}

// Empty when dir is a folder (not a link) of uid with none of closed_bits (the rights of the
// group and of others that must be off) in its mode; else why not, for the user.
std::string private_problem(const std::string& dir, uid_t uid, mode_t closed_bits) {
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0) return dir + ": " + std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return dir + " is not a folder";
  if (st.st_uid != uid) return dir + " belongs to " + owner_name(st.st_uid) + ", not to " + owner_name(uid);
  if ((st.st_mode & closed_bits) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return dir + " is open to other users (mode " + mode + ")";
  }
  return {};
}

// The file system name of a CP932 path when a system call can take it.
std::optional<std::string> call_name(std::string_view cp932) {
  std::optional<std::string> name = base::cp932_to_bytes(cp932);
  if (name && (name->empty() || name->find('\0') != std::string::npos)) name.reset();
  return name;
}

// The home the password database gives the user, whatever the environment says.
std::string password_home(uid_t uid) {
  passwd pw{};
  passwd* found = nullptr;
  char buf[4096];
  if (getpwuid_r(uid, &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir) return found->pw_dir;
  return {};
}

}  // namespace

std::optional<std::string> fs_name(std::string_view cp932) { return base::cp932_to_bytes(cp932); }

std::string system_name(std::string_view bytes) { return base::bytes_to_cp932(bytes); }

std::string cut_dropped_name(std::string name_cp932) {
  std::size_t end = 0;
  while (end < name_cp932.size() && end + base::char_size(name_cp932, end) <= kDroppedNameBytes)
    end += base::char_size(name_cp932, end);
  name_cp932.resize(end);
  return name_cp932;
}

std::string current_folder() {
  std::string buf(PATH_MAX, '\0');
  while (!getcwd(buf.data(), buf.size())) {
    if (errno != ERANGE) return {};
    buf.resize(buf.size() * 2);
  }
  buf.resize(buf.find('\0'));
  // An unreachable folder (another root) is no name here.
  if (buf.empty() || buf.front() != '/') return {};
  return buf;
}

std::string home_folder() {
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
  std::string home = password_home(getuid());
  return home.starts_with('/') ? home : std::string();
}

std::string user_config_folder() {
  // A relative value is to be ignored, as if it were unset.
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
    return system_name(config) + "/pomurika";
  const std::string home = home_folder();
  if (home.empty()) return {};
  return system_name(home == "/" ? "" : home) + "/.config/pomurika";
}

bool folder_is_writable(std::string_view folder_cp932) {
  const std::optional<std::string> name = call_name(folder_cp932);
  return name && access(name->c_str(), W_OK | X_OK) == 0;
}

bool is_folder(std::string_view cp932) {
  const std::optional<std::string> name = call_name(cp932);
  struct stat st {};
  return name && stat(name->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::error_code make_folders(std::string_view folder_cp932) {
  const std::optional<std::string> name = call_name(folder_cp932);
  if (!name) return std::make_error_code(std::errc::invalid_argument);
  // Each prefix ending before a "/", then the whole.
  for (std::size_t at = name->find('/', 1);; at = name->find('/', at + 1)) {
    const std::string prefix = name->substr(0, at);
    if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return {errno, std::generic_category()};
    if (at == std::string::npos) break;
  }
  struct stat st {};
  if (stat(name->c_str(), &st) != 0) return {errno, std::generic_category()};
  if (!S_ISDIR(st.st_mode)) return std::make_error_code(std::errc::not_a_directory);
  return {};
}

bool settings_folder_is_safe(std::string_view folder_cp932) {
  const std::optional<std::string> name = call_name(folder_cp932);
  if (!name) return true;  // no file system form: nothing can be read or saved there anyway
  std::error_code error;
  const std::string folder = trusted_target(*name, error);
  if (error) return false;
  struct stat st {};
  // Missing (or out of reach): nothing to read, and the first save makes it the user's.
  if (lstat(folder.c_str(), &st) != 0) return true;
  return private_problem(folder, geteuid(), S_IWGRP | S_IWOTH).empty();
}

std::optional<FileStamp> file_stamp(std::string_view cp932) {
  const std::optional<std::string> name = call_name(cp932);
  struct stat st {};
  if (!name || stat(name->c_str(), &st) != 0) return std::nullopt;
  return FileStamp{static_cast<std::uint64_t>(st.st_size),
                   std::int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec};
}

RuntimeDir find_runtime_dir(const std::string& run_root, const std::string& home, const std::string& tmp_root,
                            uid_t uid) {
  const std::string run = run_root + "/" + std::to_string(uid);
  if (private_problem(run, uid, kClosedToOthers).empty()) return {run, {}};
  // A socket's name holds at most 107 bytes: room is left for "/<name>.sock".
  if (!home.empty() && home.front() == '/' && home.size() <= kMaxHomeForRuntime) {
    const std::string cache = (home == "/" ? std::string() : home) + "/.cache";
    mkdir(cache.c_str(), 0700);
    const std::string own = cache + "/pomurika";
    mkdir(own.c_str(), 0700);
    if (private_problem(own, uid, kClosedToOthers).empty()) return {own, {}};
  }
  const std::string tmp = tmp_root + "/pomurika-" + std::to_string(uid);
  mkdir(tmp.c_str(), 0700);
  std::string problem = private_problem(tmp, uid, kClosedToOthers);
  if (!problem.empty()) return {{}, std::move(problem)};
  return {tmp, {}};
}

RuntimeDir runtime_folder() { return find_runtime_dir("/run/user", password_home(getuid()), "/tmp", getuid()); }

std::string runtime_dir() { return runtime_folder().path; }

}  // namespace platform
