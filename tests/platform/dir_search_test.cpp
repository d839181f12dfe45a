#include "platform/dir_search.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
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
