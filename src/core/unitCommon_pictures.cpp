// The picture file choice: the picture-type rule, the folder listing, the random draw
// and long file names.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/cp932.h"
#include "core/round.h"
#include "core/unitCommon.h"
#include "core/warnings.h"
#include "picture/formats.h"
#include "platform/dir_search.h"
#include "platform/paths.h"
#include "settings/formMain.h"

std::uint32_t RandSeed = 0;

namespace {

// Full path to the stamp it had when it failed; nullopt for a file that could not be looked at.
std::map<std::string, std::optional<platform::FileStamp>> broken_pictures;

// The view setting 一巡's round, and the listing it is of.
ShuffleRound shuffle_round;
std::string round_listing;

// Forgets the remembered pictures that changed since they failed (worth another try).
void forget_changed_pictures() {
  std::erase_if(broken_pictures, [](const auto& entry) { return platform::file_stamp(entry.first) != entry.second; });
}

// The current folder in CP932; empty when it cannot be had.
std::string current_folder() { return platform::system_name(platform::current_folder()); }

std::string expand(const std::string& path) {
  platform::DirSearch search(path);
  const platform::DirEntry* found = search.next();
  if (!found) {
    if (!path.empty() && path.back() == '/') return path.substr(0, path.size() - 1);
    return path;
  }
  // The folder part without its final "/", unless that "/" follows another one.
  const std::size_t slash = base::last_delimiter("/", path);
  std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  if (!folder.empty() && (folder.size() < 2 || folder[folder.size() - 2] != '/')) folder.pop_back();
  return expand(folder) + "/" + found->name;
}

}  // namespace

std::string ExtractFileExt(std::string_view name) {
  const std::size_t at = base::extension_start(name);
  return at == std::string_view::npos ? std::string() : std::string(name.substr(at));
}

namespace {

// How far the table's extensions reach at the moment: the view setting 形式 takes them all.
picture::Reach picture_reach() {
  return MainForm && MainForm->view.formats ? picture::Reach::AnyFormat : picture::Reach::Always;
}

}  // namespace

bool IsPictureFileName(std::string_view name) {
  const std::size_t at = base::extension_start(name);
  return at != std::string_view::npos && picture::format_named(name.substr(at + 1), picture_reach());
}

std::vector<std::string_view> picture_extensions() {
  const picture::Reach reach = picture_reach();
  std::vector<std::string_view> out;
  // Those that always reach first, as the chooser listed them before the other formats came.
  for (const bool always : {true, false})
    for (const picture::FormatEntry& format : picture::formats())
      for (const picture::Extension& e : format.extensions)
        if ((e.reach == picture::Reach::Always) == always && e.reach <= reach) out.push_back(e.name);
  return out;
}

void ListImageFiles(const std::string& folder) {
  if (MainForm->view.subfolders) {
    auto& list = MainForm->ImageFileList;
    list.clear();
    // The bounds of TreeBounds: 32 levels, 100,000 pictures, 50,000 folders, a million names.
    // A name's extension alone decides whether it is a picture's: the rule reads nothing else.
    platform::walk_tree(folder, {}, IsPictureFileName, [&list](const std::string& at, std::string_view name) {
      list.push_back(std::string(at).append(name));
    });
    return;
  }
  std::string pattern = folder;
  if (pattern.empty() || pattern.back() != '/') pattern += '/';
  pattern += "*.*";
  auto& list = MainForm->ImageFileList;
  list.clear();
  platform::DirSearch search(pattern);
  while (const platform::DirEntry* e = search.next()) {
    if (e->hidden || e->system || e->directory) continue;
    if (IsPictureFileName(e->name)) list.push_back(e->name);
  }
}

std::int32_t Random(std::int32_t n) {
  RandSeed = RandSeed * 134775813u + 1u;
  return static_cast<std::int32_t>((static_cast<std::uint64_t>(RandSeed) * static_cast<std::uint32_t>(n)) >> 32);
}

void ChooseRandomImage() {
  if (!MainForm->RandomImage) return;
  ListImageFiles(MainForm->ImageFolder);
  const auto n = static_cast<std::int32_t>(MainForm->ImageFileList.size());
  if (n == 0) {
    ShowWarning(base::sj("読み込む画像がありません。"));
    return;
  }
  std::string folder = MainForm->ImageFolder;
  if (folder.empty() || folder.back() != '/') folder += '/';
  const auto& list = MainForm->ImageFileList;
  std::vector<std::size_t> usable;
  // Only the remembered files are looked at again, not the whole folder.
  forget_changed_pictures();
  if (MainForm->view.round) {
    // The round is of one listing: another folder or rule begins another.
    const std::string listed = folder + (MainForm->view.subfolders ? "\n*" : "") + (MainForm->view.formats ? "\n+" : "");
    if (listed != round_listing) {
      shuffle_round.clear();
      round_listing = listed;
    }
    const std::string& now = MainForm->ImageFileName;
    const std::string shown = now.starts_with(folder) ? now.substr(folder.size()) : std::string();
    const auto next = shuffle_round.next(
        list, [&folder](const std::string& name) { return !broken_pictures.contains(folder + name); }, Random, shown);
    if (next) {
      MainForm->ImageFileName = folder + *next;
      return;
    }
    // Only broken pictures: drawn as without the round.
  }
  if (!broken_pictures.empty()) {
    for (std::size_t i = 0; i < list.size(); ++i)
      if (!broken_pictures.contains(folder + list[i])) usable.push_back(i);
  }
  // Nothing known broken draws exactly as ever; only broken ones leaves the failures to recur.
  if (usable.empty() || usable.size() == list.size()) {
    MainForm->ImageFileName = folder + list[static_cast<std::size_t>(Random(n))];
    return;
  }
  const auto pick = static_cast<std::size_t>(Random(static_cast<std::int32_t>(usable.size())));
  MainForm->ImageFileName = folder + list[usable[pick]];
}

void RememberBrokenPicture(const std::string& path) { broken_pictures[path] = platform::file_stamp(path); }

bool IsKnownBrokenPicture(const std::string& path) {
  forget_changed_pictures();
  return broken_pictures.contains(path);
}

std::string ExpandLongFileName(const std::string& path) {
  if (path.empty() || path.front() == '/') return expand(path);
  // A relative path is taken under the current folder; unknown, it stays as given.
  const std::string cwd = current_folder();
  if (cwd.empty()) return path;
  return expand(cwd + (cwd.back() == '/' ? "" : "/") + path);
}
