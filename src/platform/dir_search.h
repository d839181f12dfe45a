// The directory search: the entries of a folder that match a pattern.
#pragma once

#include <dirent.h>

#include <string>
#include <string_view>

namespace platform {

struct DirEntry {
  std::string name;        // as stored, CP932
  bool hidden = false;     // the name begins with "."
  bool system = false;     // neither a regular file nor a folder, links followed (dangling included)
  bool directory = false;  // a folder, links followed
};

// Searches a CP932 path whose last component may hold "*" and "?" (ASCII letter case
// ignored; a final ".*" also matches names without a dot, so "*.*" matches every name).
// Entries come in the order the file system returns them, every name as the system
// names it (platform/paths.h). A last component without wildcards looks up that one name; an
// empty one (a path ending in "/") finds nothing.
class DirSearch {
 public:
  explicit DirSearch(std::string_view pattern);
  ~DirSearch();
  DirSearch(const DirSearch&) = delete;
  DirSearch& operator=(const DirSearch&) = delete;

  // The next matching entry, valid until the next call; nullptr at the end.
  const DirEntry* next();

 private:
  std::string folder_;  // file system name of the folder part, "" for the current folder
  std::string mask_;    // the last component, CP932
  DIR* dir_ = nullptr;
  bool single_ = false;  // no wildcards: one lookup, no listing
  DirEntry entry_;
};

// True when name (CP932) matches mask by the rules above.
bool matches_mask(std::string_view mask, std::string_view name);

}  // namespace platform
