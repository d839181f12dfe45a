// File names of the system (CP932) against the file system's names (bytes, mostly UTF-8).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace platform {

// The file system's name for a CP932 path; nullopt when it holds bytes that are no
// CP932 character (a settings file written by hand).
std::optional<std::string> fs_name(std::string_view cp932);

// The system's name for a file system name. Every name has one: what CP932 cannot write
// travels as escape characters (base/cp932.h), so fs_name gives the same bytes back and a
// name never holds a line break or other control character.
std::string system_name(std::string_view bytes);

// A name dropped on the program or handed over by another start keeps at most this many
// bytes of its system name.
inline constexpr std::size_t kDroppedNameBytes = 255;

// name_cp932 cut to at most kDroppedNameBytes bytes between characters: half a
// double-byte character (or of an escape) would name no file at all.
std::string cut_dropped_name(std::string name_cp932);

// The absolute current folder (file system name), however long; empty when it is unknown.
std::string current_folder();

// The user's home folder (file system name): $HOME when it is an absolute path, else the
// password database's; empty when neither gives one.
std::string home_folder();

// The program's own folder among the user's settings: $XDG_CONFIG_HOME/pomurika when that
// variable is an absolute path, else <home>/.config/pomurika. System name (CP932); empty
// when there is no home.
std::string user_config_folder();

// True when the user may create and rename files in the folder a CP932 path names.
bool folder_is_writable(std::string_view folder_cp932);

// True when a CP932 path names a folder (links followed).
bool is_folder(std::string_view cp932);

// Makes the folder a CP932 path names, with any missing parents, each new one 0700: a
// settings folder is the user's alone. Empty when it exists as a folder afterwards.
std::error_code make_folders(std::string_view folder_cp932);

// True when the settings may live in the user's settings folder (CP932): it is missing (the
// first save makes it, 0700), or, reached through links only as trusted_target follows them,
// it is a folder of the user that no one else can write. Otherwise another user could choose
// what is read there or, by a link of theirs in it, which file a save replaces.
bool settings_folder_is_safe(std::string_view folder_cp932);

// What tells one version of a file from another: its size and modification time.
struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t mtime_ns = 0;
  bool operator==(const FileStamp&) const = default;
};
// The stamp of the file a CP932 path names (links followed); nullopt when it has none to give.
std::optional<FileStamp> file_stamp(std::string_view cp932);

// Where the instance guard and the activation socket live, from the user id alone.
struct RuntimeDir {
  std::string path;     // empty when no private folder can be had
  std::string problem;  // why not, for the user (UTF-8)
};

// The first of these that is a real folder of the user closed to others (each made 0700
// when missing): <run_root>/<uid>, which the system makes at login; <home>/.cache/pomurika,
// which no one else can make, when home is an absolute path of at most kMaxHomeForRuntime
// bytes; <tmp_root>/pomurika-<uid>, which another user may have taken first.
RuntimeDir find_runtime_dir(const std::string& run_root, const std::string& home, const std::string& tmp_root,
                            uid_t uid);
// Longer homes leave no room for the socket's name in <home>/.cache/pomurika.
inline constexpr std::size_t kMaxHomeForRuntime = 48;

// find_runtime_dir("/run/user", the password database's home, "/tmp", getuid()): every
// start of the same user finds the same folder, whatever the environment says.
RuntimeDir runtime_folder();

// The path of runtime_folder(); empty when there is none.
std::string runtime_dir();

}  // namespace platform
