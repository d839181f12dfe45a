#include "platform/dir_search.h"

#include <fcntl.h>
#include <sys/stat.h>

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

}  // namespace platform
