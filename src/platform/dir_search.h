// The directory search: the entries of a folder that match a pattern.
#pragma once

#include <dirent.h>

#include <cstddef>
#include <functional>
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

// What one walk through a folder and its subfolders may cost. At a bound the walk stops
// quietly and what it found stands: a folder of a million names or a link farm is no reason
// to hang the window, and the list of a draw needs no more.
struct TreeBounds {
  int depth = 32;                   // levels of subfolders below the folder
  std::size_t files = 100'000;      // files taken
  std::size_t folders = 50'000;     // folders opened, the folder itself and every link to one looked at
  std::size_t entries = 1'000'000;  // names read in all folders ("." and ".." aside)
};

// want(extension): whether a file whose name has this extension (CP932, from its last ".", ""
// for none) is wanted; take(at, name) then receives a wanted file: at is its folder's path
// relative to the walked one, "" or ending in "/", and name its name, both CP932. Only wanted
// files count against the bound, and only their names are converted.
using WantFile = std::function<bool(std::string_view extension)>;
using TakeFile = std::function<void(const std::string& at, std::string_view name)>;

// Offers every file of the folder a CP932 path names and of its subfolders at any depth:
// a folder's own files first, in directory order, then each subfolder's in turn. Hidden and
// system entries are passed by as DirSearch tells them, hidden folders too, and a file whose
// full path would exceed PATH_MAX, which no open could name. Folders are opened relative to
// their parent's descriptor, never by a path again. A link to a folder is followed unless it
// leads into a folder listed or being listed (the walked one, a followed link's) or to one that
// contains the walked folder or a followed link's target on the way down; so nothing loops and
// each real folder is listed at most once.
void walk_tree(std::string_view folder_cp932, const TreeBounds& bounds, const WantFile& want, const TakeFile& take);

}  // namespace platform
