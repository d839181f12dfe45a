#include "platform/dir_search.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "base/cp932.h"
#include "platform/paths.h"
#include "support/test_support.h"

using testing_support::TempDir;
using testing_support::write_file;

namespace {

struct Attrs {
  bool hidden, system, directory;
  bool operator==(const Attrs&) const = default;
};

std::vector<platform::DirEntry> search(const std::string& pattern) {
  std::vector<platform::DirEntry> out;
  platform::DirSearch s(pattern);
  while (const platform::DirEntry* e = s.next()) out.push_back(*e);
  return out;
}

}  // namespace

TEST(MatchesMask, Table) {
  struct Case {
    const char* mask;  // UTF-8
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "abc", true},
      {"*.*", ".", true},
      {"*.*", "..", true},
      {"*.*", "a.b.c", true},
      {"*", "abc", true},
      {"*.jpg", "X.JPG", true},
      {"*.jpg", "x.jpeg", false},
      {"*.JPG", "x.jpg.txt", false},
      {"?.bmp", "z.bmp", true},
      {"?.bmp", "zz.bmp", false},
      {"a*", "ABC", true},
      {"x.*", "x", true},
      {"x.*", "xy", false},
      {"abc", "ab", false},
      {"ab", "abc", false},
      {"a*b*c", "aXbYbZc", true},
      {"写?.jpg", "写真.jpg", true},
      {"??.jpg", "写真.jpg", true},
      {"*真*", "写真.jpg", true},
      {"ア", "ヂ", false},  // trail bytes 'A' and 'a': double-byte characters never fold
      {"ｱ*", "ｱｲｳ", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::matches_mask(base::sj(c.mask), base::sj(c.name)), c.match) << c.mask << " / " << c.name;
}

TEST(DirSearch, MixedFolderAttributesAndOrder) {
  TempDir dir;
  write_file(dir.file("file.txt"), "x");
  write_file(dir.file(".hidden"), "x");
  mkdir(dir.file("sub").c_str(), 0755);
  symlink("file.txt", dir.file("to_file").c_str());
  symlink("sub", dir.file("to_dir").c_str());
  symlink("nowhere", dir.file("dangling").c_str());
  mkfifo(dir.file("fifo").c_str(), 0644);

  std::map<std::string, Attrs> got;
  std::vector<std::string> order;
  for (const auto& e : search(dir.path() + "/*.*")) {
    got[e.name] = {e.hidden, e.system, e.directory};
    if (e.name != "." && e.name != "..") order.push_back(e.name);
  }
  const std::map<std::string, Attrs> expected = {
      {".", {true, false, true}},        {"..", {true, false, true}},        {"file.txt", {false, false, false}},
      {".hidden", {true, false, false}}, {"sub", {false, false, true}},      {"to_file", {false, false, false}},
      {"to_dir", {false, false, true}},  {"dangling", {false, true, false}}, {"fifo", {false, true, false}},
  };
  EXPECT_EQ(got, expected);

  std::vector<std::string> stored;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) stored.push_back(e.path().filename());
  EXPECT_EQ(order, stored);
}

// Every name is found, as the system names it, and names the same file again.
TEST(DirSearch, EveryNameIsFound) {
  TempDir dir;
  const std::vector<std::string> names = {"写真.jpg",    "café.jpg",        "写真😀.jpg", "𠮷野家.jpg",
                                          "caf\xE9.jpg", "line\nbreak.jpg", "tab\t.jpg", "plain.jpg"};
  std::vector<std::string> expected;
  for (const std::string& name : names) {
    write_file(dir.file(name), name);
    expected.push_back(platform::system_name(name));
  }
  std::vector<std::string> found;
  for (const auto& e : search(dir.path() + "/*.jpg")) {
    found.push_back(e.name);
    const auto again = search(platform::system_name(dir.path()) + "/" + e.name);
    ASSERT_EQ(again.size(), 1u) << e.name;
    EXPECT_EQ(again[0].name, e.name);
  }
  std::sort(found.begin(), found.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(found, expected);
}

TEST(DirSearch, SingleNamesAndEmptyResults) {
  TempDir dir;
  mkdir(dir.file("sub").c_str(), 0755);
  write_file(dir.file("file.txt"), "x");
  const auto sub = search(dir.file("sub"));
  ASSERT_EQ(sub.size(), 1u);
  EXPECT_EQ(sub[0].name, "sub");
  EXPECT_TRUE(sub[0].directory);
  const auto dot = search(dir.file("."));
  ASSERT_EQ(dot.size(), 1u);
  EXPECT_TRUE(dot[0].directory && dot[0].hidden);

  for (const std::string& pattern : {dir.file("missing"), dir.file("sub/"), std::string("/"), std::string(),
                                     dir.file("missing/*.*"), dir.file("file.txt/*.*"), dir.file("FILE.TXT")})
    EXPECT_TRUE(search(pattern).empty()) << pattern;
}

namespace {

// What walk_tree offers, as file system paths relative to the folder, in order: the files whose
// extension (CP932) want takes, all by default.
std::vector<std::string> walk(
    const std::string& folder, const platform::TreeBounds& bounds = {},
    const platform::WantFile& want = [](std::string_view) { return true; }) {
  std::vector<std::string> out;
  platform::walk_tree(platform::system_name(folder), bounds, want, [&](const std::string& at, std::string_view name) {
    out.push_back(*platform::fs_name(std::string(at).append(name)));
  });
  return out;
}

void make_tree(const std::string& root, const std::vector<std::string>& folders, const std::vector<std::string>& files,
               const std::vector<std::pair<std::string, std::string>>& links) {
  for (const std::string& f : folders) ASSERT_EQ(mkdir((root + "/" + f).c_str(), 0755), 0) << f;
  for (const std::string& f : files) write_file(root + "/" + f, "x");
  for (const auto& [at, target] : links) ASSERT_EQ(symlink(target.c_str(), (root + "/" + at).c_str()), 0) << at;
}

}  // namespace

// Files at any depth, a folder's own before its subfolders'; hidden folders, loops and links back
// into the tree left out; a link out of it followed, its folder listed once however many lead there.
TEST(WalkTree, DepthHiddenFoldersAndLinks) {
  TempDir dir;
  make_tree(
      dir.path(),
      {"top", "top/sub", "top/sub/deeper", "top/.hidden", "top/sub/.git", "top/other", "beside", "far", "far/outside",
       "far/outside/inner"},
      {"top/a.jpg", "top/.h.jpg", "top/sub/b.jpg", "top/sub/deeper/c.jpg", "top/.hidden/d.jpg", "top/sub/.git/e.jpg",
       "top/other/f.jpg", "beside/i.jpg", "far/k.jpg", "far/outside/g.jpg", "far/outside/inner/h.jpg"},
      {
          {"top/lnk.jpg", "a.jpg"},          // a file by a link: a file
          {"top/dangling.jpg", "gone.jpg"},  // system
          {"top/sub/up", ".."},
          {"top/sub/side", "../other"},      // into the tree: other is listed by its own path
          {"top/sub/secret", "../.hidden"},  // into the tree, hidden there
          {"top/above", ".."},               // holds the tree
          {"top/out", "../far/outside"},
          {"top/sub/out2", "../../far/outside"},
          {"far/outside/back", "../../top"},
          {"far/outside/inner/up", ".."},
          {"far/outside/home", ".."},  // holds the followed folder
      });
  ASSERT_EQ(mkfifo(dir.file("top/fifo.jpg").c_str(), 0644), 0);

  const std::vector<std::string> found = walk(dir.file("top"));
  std::set<std::string> inside;
  std::vector<std::string> outside;  // below whichever link came first
  for (const std::string& path : found) {
    for (const std::string link : {"out/", "sub/out2/"})
      if (path.starts_with(link)) outside.push_back(path.substr(link.size()));
    if (!path.starts_with("out/") && !path.starts_with("sub/out2/")) inside.insert(path);
  }
  EXPECT_EQ(inside, (std::set<std::string>{"a.jpg", "lnk.jpg", "sub/b.jpg", "sub/deeper/c.jpg", "other/f.jpg"}));
  std::sort(outside.begin(), outside.end());
  EXPECT_EQ(outside, (std::vector<std::string>{"g.jpg", "inner/h.jpg"}));
  EXPECT_EQ(inside.size() + outside.size(), found.size());

  // A folder's files come before its subfolders'.
  auto at = [&](const std::string& path) { return std::find(found.begin(), found.end(), path) - found.begin(); };
  EXPECT_LT(std::max(at("a.jpg"), at("lnk.jpg")), 2);
  EXPECT_LT(at("sub/b.jpg"), at("sub/deeper/c.jpg"));
}

// want sees the extension of each file's system name as taken whole; only the names it wants
// are offered, as the system names them.
TEST(WalkTree, WantSeesTheSystemNamesExtension) {
  TempDir dir;
  const std::vector<std::string> names = {"plain.jpg", "写真.JPG",  "x.ｊｐｇ", "caf\xE9.bmp", "b.caf\xE9",
                                          "noext",     "tab\t.jpg", "a.b\x01",  "x.😀",         "two.dots.bmp"};
  make_tree(dir.path(), {}, names, {});
  std::map<std::string, std::string> seen;  // system name's extension -> how often
  std::set<std::string> expected_offered;
  for (const std::string& name : names) {
    const std::string system = platform::system_name(name);
    const std::size_t at = base::extension_start(system);
    seen[at == std::string::npos ? "" : system.substr(at)] += "x";
    if (name.ends_with("bmp")) expected_offered.insert(name);
  }
  std::map<std::string, std::string> got;
  const auto offered = walk(dir.path(), {}, [&](std::string_view ext) {
    got[std::string(ext)] += "x";
    return ext.ends_with("bmp");
  });
  EXPECT_EQ(got, seen);
  EXPECT_EQ(std::set<std::string>(offered.begin(), offered.end()), expected_offered);
}

// Each bound stops the walk where it is reached, with what was taken so far; a file not taken
// counts against none but the names read.
TEST(WalkTree, BoundsStopQuietly) {
  TempDir dir;
  // Names read: 4 in the top, 2 in s1, 2 in s2, 1 in s3.
  make_tree(dir.path(), {"s1", "s1/s2", "s1/s2/s3"},
            {"1.jpg", "2.jpg", "notes.txt", "s1/3.jpg", "s1/s2/4.jpg", "s1/s2/s3/5.jpg"}, {});
  const std::set<std::string> top = {"1.jpg", "2.jpg"}, to3 = {"1.jpg", "2.jpg", "s1/3.jpg"},
                              to4 = {"1.jpg", "2.jpg", "s1/3.jpg", "s1/s2/4.jpg"},
                              all = {"1.jpg", "2.jpg", "s1/3.jpg", "s1/s2/4.jpg", "s1/s2/s3/5.jpg"};
  struct Case {
    const char* what;
    platform::TreeBounds bounds;
    std::set<std::string> expected;
  } cases[] = {
      {"none reached", {}, all},          {"depth 0", {.depth = 0}, top},     {"depth 1", {.depth = 1}, to3},
      {"depth 3", {.depth = 3}, all},     {"files 0", {.files = 0}, {}},      {"files 2", {.files = 2}, top},
      {"files 3", {.files = 3}, to3},     {"folders 1", {.folders = 1}, top}, {"folders 3", {.folders = 3}, to4},
      {"entries 4", {.entries = 4}, top}, {"entries 6", {.entries = 6}, to3}, {"entries 8", {.entries = 8}, to4},
      {"entries 9", {.entries = 9}, all},
  };
  for (const auto& c : cases) {
    const auto found = walk(dir.path(), c.bounds, [](std::string_view ext) { return ext == ".jpg"; });
    EXPECT_EQ(std::set<std::string>(found.begin(), found.end()), c.expected) << c.what;
    EXPECT_EQ(found.size(), c.expected.size()) << c.what;
  }
}

// What is offered can be opened: a file whose full path exceeds PATH_MAX is left out, and the
// walk reaches it only through descriptors.
TEST(WalkTree, PathsBeyondPathMaxAreLeftOut) {
  TempDir dir;
  // Levels shorter than the file's name: some folder fits where its file does not.
  const std::string level(200, 'd'), file = std::string(246, 'x') + ".jpg";
  std::vector<int> fds = {open(dir.path().c_str(), O_RDONLY | O_DIRECTORY)};
  for (int i = 0; i < 24; ++i) {
    ASSERT_EQ(mkdirat(fds.back(), level.c_str(), 0755), 0);
    fds.push_back(openat(fds.back(), level.c_str(), O_RDONLY | O_DIRECTORY));
    ASSERT_GE(fds.back(), 0);
    close(openat(fds.back(), file.c_str(), O_WRONLY | O_CREAT, 0644));
  }
  std::vector<std::string> openable;
  std::string path = dir.path(), relative;
  for (int i = 0; i < 24; ++i) {
    path += "/" + level;
    relative += level + "/";
    const int fd = open((path + "/" + file).c_str(), O_RDONLY);
    if (fd < 0) break;
    close(fd);
    openable.push_back(relative + file);
  }
  EXPECT_GT(openable.size(), 10u);
  EXPECT_LT(openable.size(), 24u);
  EXPECT_EQ(walk(dir.path()), openable);

  // The chain is too deep for removal by path.
  for (std::size_t i = fds.size() - 1; i > 0; --i) {
    unlinkat(fds[i], file.c_str(), 0);
    close(fds[i]);
    unlinkat(fds[i - 1], level.c_str(), AT_REMOVEDIR);
  }
  close(fds[0]);
}
