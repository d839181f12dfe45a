#include "platform/dir_search.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>
#include <set>
#include <vector>

#include "base/cp932.h"
#include "platform/paths.h"

namespace platform {

namespace {

char fold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Compares one character of each; only single-byte letters ignore case.
bool same_char(std::string_view a, std::size_t i, std::size_t a_len, std::string_view b, std::size_t j,
               std::size_t b_len) {
  if (a_len != b_len) return false;
  if (a_len == 1) return fold(a[i]) == fold(b[j]);
  return a[i] == b[j] && a[i + 1] == b[j + 1];
}

void set_kind(DirEntry& e, const struct stat* st) {
  e.directory = st && S_ISDIR(st->st_mode);
  e.system = !st || !(S_ISDIR(st->st_mode) || S_ISREG(st->st_mode));
}

}  // namespace

bool matches_mask(std::string_view mask, std::string_view name) {
  constexpr std::size_t none = std::string_view::npos;
  std::size_t m = 0, n = 0, star_m = none, star_n = 0;
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == '*') {
      star_m = ++m;
      star_n = n;
      continue;
    }
    if (m < mask.size()) {
      const std::size_t ml = base::char_size(mask, m), nl = base::char_size(name, n);
      if ((mask[m] == '?' && ml == 1) || same_char(mask, m, ml, name, n, nl)) {
        m += ml;
        n += nl;
        continue;
      }
    }
    if (star_m == none) return false;
    star_n += base::char_size(name, star_n);
    n = star_n;
    m = star_m;
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  if (m == mask.size()) return true;
  // A final ".*" also stands for no extension at all.
  if (mask[m] != '.' || m + 1 == mask.size()) return false;
  for (++m; m < mask.size(); ++m)
    if (mask[m] != '*') return false;
  return true;
}

DirSearch::DirSearch(std::string_view pattern) {
  const std::size_t slash = base::last_delimiter("/", pattern);
  const std::size_t name_at = slash == std::string_view::npos ? 0 : slash + 1;
  mask_ = pattern.substr(name_at);
  if (mask_.empty()) return;
  auto folder = fs_name(pattern.substr(0, name_at));
  if (!folder) return;
  folder_ = std::move(*folder);
  if (mask_.find_first_of("*?") == std::string::npos) {
    single_ = true;
    return;
  }
  dir_ = opendir(folder_.empty() ? "." : folder_.c_str());
}

DirSearch::~DirSearch() {
  if (dir_) closedir(dir_);
}

const DirEntry* DirSearch::next() {
  if (single_) {
    single_ = false;
    auto name = fs_name(mask_);
    if (!name) return nullptr;
    const std::string path = folder_ + *name;
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return nullptr;
    entry_.name = mask_;
    entry_.hidden = mask_[0] == '.';
    const bool followed = stat(path.c_str(), &st) == 0;
    set_kind(entry_, followed ? &st : nullptr);
    return &entry_;
  }
  if (!dir_) return nullptr;
  while (const dirent* e = readdir(dir_)) {
    entry_.name = system_name(e->d_name);
    if (!matches_mask(mask_, entry_.name)) continue;
    entry_.hidden = entry_.name[0] == '.';
    switch (e->d_type) {
      case DT_REG:
        entry_.directory = entry_.system = false;
        break;
      case DT_DIR:
        entry_.directory = true;
        entry_.system = false;
        break;
      case DT_LNK:
      case DT_UNKNOWN: {
        struct stat st {};
        const bool followed = fstatat(dirfd(dir_), e->d_name, &st, 0) == 0;
        set_kind(entry_, followed ? &st : nullptr);
        break;
      }
      default:
        entry_.directory = false;
        entry_.system = true;
    }
    return &entry_;
  }
  return nullptr;
}

namespace {

struct FolderId {
  dev_t dev;
  ino_t ino;
  bool operator==(const FolderId&) const = default;
  bool operator<(const FolderId& o) const { return dev != o.dev ? dev < o.dev : ino < o.ino; }
};

std::optional<FolderId> folder_id(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return std::nullopt;
  return FolderId{st.st_dev, st.st_ino};
}

// The folders above the one fd names, nearest first, up to the root; the list ends early where
// one cannot be looked at.
std::vector<FolderId> folders_above(int fd) {
  std::vector<FolderId> out;
  std::optional<FolderId> self = folder_id(fd);
  int at = -1;
  // A path of PATH_MAX bytes has fewer levels; the bound only guards against a strange file system.
  for (int level = 0; self && level < PATH_MAX / 2; ++level) {
    const int up = openat(at < 0 ? fd : at, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (at >= 0) close(at);
    at = up;
    if (at < 0) break;
    const std::optional<FolderId> parent = folder_id(at);
    if (!parent || *parent == *self) break;  // the root is its own parent
    out.push_back(*parent);
    self = parent;
  }
  if (at >= 0) close(at);
  return out;
}

enum class Kind { Other, File, Folder, FolderLink };

// What an entry is, links followed as DirSearch follows them; a link to a folder is told apart.
Kind kind_of(int dir_fd, const char* name, unsigned char type) {
  struct stat st {};
  if (type == DT_UNKNOWN) {
    if (fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return Kind::Other;
    type = S_ISLNK(st.st_mode) ? DT_LNK : S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_FIFO;
  }
  switch (type) {
    case DT_REG:
      return Kind::File;
    case DT_DIR:
      return Kind::Folder;
    case DT_LNK:
      if (fstatat(dir_fd, name, &st, 0) != 0) return Kind::Other;  // dangling: system
      return S_ISREG(st.st_mode) ? Kind::File : S_ISDIR(st.st_mode) ? Kind::FolderLink : Kind::Other;
    default:
      return Kind::Other;
  }
}

// True when the system's name of a file system name is the name itself.
bool plain_ascii(std::string_view name) {
  return std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

class TreeWalk {
 public:
  TreeWalk(const TreeBounds& bounds, const WantFile& want, const TakeFile& take, std::size_t top_bytes)
      : bounds_(bounds), want_(want), take_(take), path_bytes_(top_bytes) {}

  // Lists the top folder, which fd names (taken over).
  void walk(int fd) {
    const std::optional<FolderId> id = folder_id(fd);
    if (!id) {
      close(fd);
      return;
    }
    visited_.insert(*id);
    tops_above_.push_back(folders_above(fd));
    folders_ = 1;
    list(fd, 0);
  }

 private:
  struct Subfolder {
    std::string name;  // file system name
    bool link;
  };

  // Lists the folder fd names (taken over): its files, then its subfolders. The folder is read
  // whole before any subfolder, so one buffer serves every level.
  void list(int fd, int depth) {
    std::vector<Subfolder> subfolders;
    while (!stopped_) {
      const ssize_t got = getdents64(fd, buffer_.data(), buffer_.size());
      if (got <= 0) break;
      for (ssize_t at = 0; at < got && !stopped_;) {
        const auto* e = reinterpret_cast<const dirent64*>(buffer_.data() + at);
        at += e->d_reclen;
        const char* raw = e->d_name;
        if (raw[0] == '.' && (raw[1] == '\0' || (raw[1] == '.' && raw[2] == '\0'))) continue;
        if (++entries_ > bounds_.entries) {
          stopped_ = true;
          break;
        }
        if (raw[0] == '.') continue;  // hidden, folders too
        const Kind kind = kind_of(fd, raw, e->d_type);
        if (kind == Kind::Other) continue;
        const std::string_view name = raw;
        const std::size_t bytes = path_bytes_ + name.size();
        // A file needs room for its terminating NUL, a folder's files a "/" and a name more.
        if (kind == Kind::File) {
          if (bytes >= PATH_MAX || !want_(extension(name))) continue;
          const bool plain = plain_ascii(name);
          if (!plain) name_ = system_name(name);
          take_(at_, plain ? name : name_);
          if (++files_ >= bounds_.files) stopped_ = true;
        } else if (depth < bounds_.depth && bytes + 2 < PATH_MAX) {
          subfolders.push_back({std::string(name), kind == Kind::FolderLink});
        }
      }
    }
    for (const Subfolder& sub : subfolders) {
      if (stopped_) break;
      descend(fd, sub, depth + 1);
    }
    close(fd);
  }

  // The extension of the system's name of a file system name. ASCII stands for itself and no
  // converted character holds a ".", so the extension converts alone.
  std::string_view extension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return {};
    const std::string_view ext = name.substr(dot);
    if (plain_ascii(ext)) return ext;
    extension_ = system_name(ext);
    return extension_;
  }

  void descend(int parent, const Subfolder& sub, int depth) {
    if (folders_ >= bounds_.folders) {
      stopped_ = true;
      return;
    }
    // A real folder is opened only as one: one replaced by a link since it was read is left out.
    const int fd = openat(parent, sub.name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (sub.link ? 0 : O_NOFOLLOW));
    if (fd < 0) return;
    ++folders_;
    const std::optional<FolderId> id = folder_id(fd);
    std::vector<FolderId> above;
    bool skip = !id || visited_.contains(*id);
    if (!skip && sub.link) {
      above = folders_above(fd);
      skip = std::any_of(above.begin(), above.end(), [&](const FolderId& f) { return visited_.contains(f); }) ||
             std::any_of(tops_above_.begin(), tops_above_.end(),
                         [&](const auto& list) { return std::find(list.begin(), list.end(), *id) != list.end(); });
    }
    if (skip) {
      close(fd);
      return;
    }
    visited_.insert(*id);
    const std::size_t at_size = at_.size(), path_bytes = path_bytes_;
    at_ += system_name(sub.name);
    at_ += '/';
    path_bytes_ += sub.name.size() + 1;
    if (sub.link) tops_above_.push_back(std::move(above));
    list(fd, depth);
    if (sub.link) tops_above_.pop_back();
    at_.resize(at_size);
    path_bytes_ = path_bytes;
  }

  const TreeBounds& bounds_;
  const WantFile& want_;
  const TakeFile& take_;
  std::vector<char> buffer_ = std::vector<char>(64 * 1024);  // getdents64's, aligned by new
  std::string name_, extension_;                             // a file's system name when it differs
  std::string at_;          // the folder being listed, relative to the top, CP932: "" or ending in "/"
  std::size_t path_bytes_;  // the file system length of its full path, "/" included
  std::set<FolderId> visited_;
  // For the top and each followed link on the way down, the folders above it: a link to one of
  // them would list that folder again from inside.
  std::vector<std::vector<FolderId>> tops_above_;
  std::size_t files_ = 0, folders_ = 0, entries_ = 0;
  bool stopped_ = false;
};

}  // namespace

void walk_tree(std::string_view folder_cp932, const TreeBounds& bounds, const WantFile& want, const TakeFile& take) {
  std::string folder(folder_cp932);
  if (folder.empty() || folder.back() != '/') folder += '/';
  const std::optional<std::string> name = fs_name(folder);
  if (!name || name->find('\0') != std::string::npos || bounds.folders == 0 || bounds.files == 0) return;
  const int fd = open(name->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  TreeWalk(bounds, want, take, name->size()).walk(fd);
}

}  // namespace platform
