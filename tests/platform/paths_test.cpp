/*
 * Checks how file system names travel through their CP932 form and how the user's runtime folder
 * and the current folder are found. system_name turns a name on disk into the form that is stored
 * or cut, and fs_name must turn that back into the same bytes. find_runtime_dir gets its candidate
 * folders and the user id as arguments, so a table can build each situation in temporary folders,
 * while runtime_dir is asked on the real system. The environment and the current folder belong to
 * the whole process, so the tests that change them put them back.
 */
#include "platform/paths.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>

#include "base/cp932.h"
#include "support/private_profile.h"
#include "support/test_support.h"

using testing_support::read_file;
using testing_support::TempDir;

namespace {

const std::string kSection = base::sj("画像");
const std::string kKey = base::sj("フォルダ");

}  // namespace

// A name goes into the settings file and comes back to the same file system name; the
// file stays Shift_JIS with one line per key.
TEST(NamesInTheSettingsFile, ComeBackUnchanged) {
  // Names that CP932 text cannot carry as they are: characters outside its set, bytes that are not
  // UTF-8, and line breaks that would split the key's line. The last name is not UTF-8 either,
  // though its two bytes could pass for one CP932 character.
  const std::string names[] = {
      "/home/josé/写真😀", "/p/𠮷野家.jpg", "/old/caf\xE9 \xFF\x80.jpg", "/a/line\r\nbreak.jpg", "/a/\xF0\x40",
  };
  TempDir dir;
  const std::string ini = dir.file("pomurika.INI");
  for (const std::string& name : names) {
    const std::string stored = platform::system_name(name);
    ASSERT_TRUE(testing_support::write_private_profile_string(kSection, kKey, stored, ini)) << name;
    const std::string back = testing_support::get_private_profile_string(kSection, kKey, "", ini);
    EXPECT_EQ(back, stored) << name;
    EXPECT_EQ(platform::fs_name(back), name);
    const std::string file = read_file(ini);
    EXPECT_TRUE(base::try_cp932_to_utf8(file)) << name;
    // Each round writes the same key to the same file, so comparing the whole file also shows that
    // the old value was replaced and no second line was added.
    EXPECT_EQ(file, "[" + kSection + "]\r\n" + kKey + "=" + stored + "\r\n") << name;
  }
}

// The 1023-byte cut of a long value keeps every escape whole.
TEST(NamesInTheSettingsFile, LongValueOfEscapesIsCutBetweenCharacters) {
  TempDir dir;
  const std::string ini = dir.file("pomurika.INI");
  const std::string bytes(1000, '\xE9');
  const std::string value = platform::system_name(bytes);
  ASSERT_EQ(value.size(), 2000u);
  ASSERT_TRUE(testing_support::write_private_profile_string(kSection, kKey, value, ini));
  const std::string back = testing_support::get_private_profile_string(kSection, kKey, "", ini);
  // Each byte became a two-byte escape, so 1023 bytes would end inside the 512th. The cut falls
  // back to 1022, which is 511 whole escapes and 511 bytes on disk.
  EXPECT_EQ(back, value.substr(0, 1022));
  EXPECT_EQ(platform::fs_name(back), bytes.substr(0, 511));
}

// A dropped or handed-over name keeps at most 255 bytes, and never half a character.
TEST(DroppedNames, AreCutBetweenCharacters) {
  const std::string kanji = base::sj("写");                  // two bytes
  const std::string escape = platform::system_name("\xE9");  // two bytes, one byte on disk
  // 254 letters and a two-byte character make 256 bytes, so the whole character goes and 254
  // remain. After 253 letters it ends exactly at byte 255 and stays. Half-width kana are single
  // bytes, so they fill all 255.
  const struct {
    const char* what;
    std::string name, kept;
  } cases[] = {
      {"short", "/a/b.jpg", "/a/b.jpg"},
      {"exactly full", std::string(255, 'a'), std::string(255, 'a')},
      {"one byte over", std::string(256, 'a'), std::string(255, 'a')},
      {"kanji across the end", std::string(254, 'a') + kanji, std::string(254, 'a')},
      {"kanji at the end", std::string(253, 'a') + kanji + "b", std::string(253, 'a') + kanji},
      {"escape across the end", std::string(254, 'a') + escape, std::string(254, 'a')},
      {"half-width kana", std::string(300, '\xB1'), std::string(255, '\xB1')},
  };
  for (const auto& c : cases) {
    const std::string kept = platform::cut_dropped_name(c.name);
    EXPECT_EQ(kept, c.kept) << c.what;
    EXPECT_TRUE(platform::fs_name(kept)) << c.what;
  }
}

// The folder of the guard and the socket, from the user id and the home alone. Other users'
// folders are made as root with chown.
TEST(RuntimeFolder, ChosenFromTheUserId) {
  const uid_t uid = getuid();
  const std::string id = std::to_string(uid);
  // kMine is ours with mode 0700, kOpen is ours with mode 0777, and kTheirs belongs to uid 4242.
  // kLink is a link owned by 4242 that leads to a private folder, so what it points to gives no
  // reason to refuse it.
  enum class Made { kMissing, kMine, kOpen, kTheirs, kLink };
  struct Case {
    const char* what;
    mode_t run_mode;     // of <run>/<uid>; 0: missing
    Made home;           // <home>/.cache/pomurika; kMissing: there is no home
    Made tmp;            // <tmp>/pomurika-<uid>
    const char* chosen;  // "run", "home", "tmp" or "" (none)
    const char* problem;
  } cases[] = {
      {"the user's runtime folder", 0700, Made::kMissing, Made::kMissing, "run", ""},
      {"a runtime folder open to others", 0755, Made::kMine, Made::kMissing, "home", ""},
      {"no runtime folder: the home's", 0, Made::kMine, Made::kMissing, "home", ""},
      {"the home's, made now", 0, Made::kMissing, Made::kMissing, "home", ""},
      {"another user took the tmp folder", 0, Made::kMine, Made::kTheirs, "home", ""},
      {"another user's link in tmp", 0, Made::kMine, Made::kLink, "home", ""},
      {"the home's is another user's", 0, Made::kTheirs, Made::kMissing, "tmp", ""},
      {"the home's is a link", 0, Made::kLink, Made::kMissing, "tmp", ""},
      {"the home's open to others", 0, Made::kOpen, Made::kMissing, "tmp", ""},
      {"no home: tmp, made now", 0, Made::kMissing, Made::kMissing, "tmp", ""},
      {"no home: our tmp folder", 0, Made::kMissing, Made::kMine, "tmp", ""},
      {"no home: tmp open to others", 0, Made::kMissing, Made::kOpen, "", "is open to other users (mode 0777)"},
      {"no home: tmp of another user", 0, Made::kMissing, Made::kTheirs, "", "uid 4242"},
      {"no home: a link in tmp", 0, Made::kMissing, Made::kLink, "", "is not a folder"},
  };
  // The ".cache/pomurika" of a home, or the tmp folder, as the case has it.
  const auto make = [](const std::string& path, Made made, const std::string& elsewhere) {
    switch (made) {
      case Made::kMissing:
        return true;
      case Made::kMine:
      case Made::kOpen:
      case Made::kTheirs:
        if (mkdir(path.c_str(), 0700) != 0) return false;
        // chmod sets the mode exactly, whereas the umask could take bits from a mode given to
        // mkdir.
        if (made == Made::kOpen) return chmod(path.c_str(), 0777) == 0;
        return made != Made::kTheirs || chown(path.c_str(), 4242, 4242) == 0;
      case Made::kLink:
        // lchown changes the owner of the link itself; chown would follow it and give away the
        // folder it leads to.
        return symlink(elsewhere.c_str(), path.c_str()) == 0 && lchown(path.c_str(), 4242, 4242) == 0;
    }
    return false;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const bool theirs =
        c.home == Made::kTheirs || c.home == Made::kLink || c.tmp == Made::kTheirs || c.tmp == Made::kLink;
    // Only root can give files to another user, so these cases are passed over for other users and
    // the rest of the table still runs.
    if (theirs && geteuid() != 0) continue;
    TempDir run, home, tmp, elsewhere;
    chmod(elsewhere.path().c_str(), 0700);
    const std::string run_dir = run.file(id), home_dir = home.file(".cache/pomurika"),
                      tmp_dir = tmp.file("pomurika-" + id);
    if (c.run_mode) {
      ASSERT_EQ(mkdir(run_dir.c_str(), c.run_mode), 0);
      // Repeated because the umask may have narrowed the mode: under umask 077 a 0755 folder would
      // come out as 0700 and no longer be open to others.
      chmod(run_dir.c_str(), c.run_mode);
    }
    // A missing home folder has two meanings. If "home" is expected, the home exists and its
    // .cache/pomurika is still to be made; otherwise there is no home at all and an empty string
    // is passed.
    const bool has_home = !(c.home == Made::kMissing && std::string(c.chosen) != "home");
    // make creates a single level, so .cache has to be there first. In the "made now" case it is
    // left out, and find_runtime_dir must create both levels.
    if (c.home != Made::kMissing) {
      ASSERT_EQ(mkdir(home.file(".cache").c_str(), 0700), 0);
    }
    ASSERT_TRUE(make(home_dir, c.home, elsewhere.path()));
    ASSERT_TRUE(make(tmp_dir, c.tmp, elsewhere.path()));

    const platform::RuntimeDir got =
        platform::find_runtime_dir(run.path(), has_home ? home.path() : "", tmp.path(), uid);
    const std::string chosen = c.chosen;
    EXPECT_EQ(got.path, chosen == "run" ? run_dir : chosen == "home" ? home_dir : chosen == "tmp" ? tmp_dir : "");
    if (c.problem[0]) {
      // rfind from position 0 tests for a prefix: the message must begin with the tmp folder, the
      // last candidate tried.
      EXPECT_EQ(got.problem.rfind(tmp_dir, 0), 0u) << got.problem;
      EXPECT_NE(got.problem.find(c.problem), std::string::npos) << got.problem;
    } else {
      EXPECT_EQ(got.problem, "");
    }
    struct stat st {};
    if (chosen == "home" || chosen == "tmp") {
      // lstat does not follow links, so the mode checked is that of the chosen path itself,
      // whether it was found or made just now.
      ASSERT_EQ(lstat(got.path.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
  }
}

// A home too long for a socket's name in it is passed by.
TEST(RuntimeFolder, LongHomeIsPassedBy) {
  TempDir run, tmp;
  // Appended: gcc 12 at -O3 warns falsely (-Wrestrict) about "/" + std::string(n, c).
  const std::string home = std::string("/").append(platform::kMaxHomeForRuntime, 'h');
  const platform::RuntimeDir got = platform::find_runtime_dir(run.path(), home, tmp.path(), getuid());
  EXPECT_EQ(got.path, tmp.file("pomurika-" + std::to_string(getuid())));
}

// The link here is the user's own, so unlike the link cases of the table this one needs no root
// and checks the whole message.
TEST(RuntimeFolder, LinkIsNoFolder) {
  TempDir run, tmp, elsewhere;
  const std::string tmp_dir = tmp.file("pomurika-" + std::to_string(getuid()));
  chmod(elsewhere.path().c_str(), 0700);
  ASSERT_EQ(symlink(elsewhere.path().c_str(), tmp_dir.c_str()), 0);
  const platform::RuntimeDir got = platform::find_runtime_dir(run.path(), "", tmp.path(), getuid());
  EXPECT_EQ(got.path, "");
  EXPECT_EQ(got.problem, tmp_dir + " is not a folder");
}

TEST(RuntimeFolder, SameWhateverTheEnvironmentSays) {
  TempDir other;
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  const char* tmp = std::getenv("TMPDIR");
  // Copies, because the pointers from getenv may not outlive the changes to the environment below.
  const std::string saved_xdg = xdg ? xdg : "", saved_tmp = tmp ? tmp : "";
  unsetenv("XDG_RUNTIME_DIR");
  const std::string without = platform::runtime_dir();
  setenv("XDG_RUNTIME_DIR", other.path().c_str(), 1);
  setenv("TMPDIR", other.path().c_str(), 1);
  const std::string with = platform::runtime_dir();
  // The old pointers serve only to tell set from unset, so a variable that was set but empty comes
  // back empty instead of being removed.
  for (const auto& [name, was, value] : {std::tuple{"XDG_RUNTIME_DIR", xdg, saved_xdg}, {"TMPDIR", tmp, saved_tmp}})
    was ? setenv(name, value.c_str(), 1) : unsetenv(name);
  EXPECT_FALSE(without.empty());
  EXPECT_EQ(with, without);
}

// The current folder as the kernel knows it, also far longer than PATH_MAX; nothing for
// a folder that is gone.
TEST(CurrentFolder, IsTheAbsoluteNameOrNothing) {
  const TempDir dir;
  // The kernel reports the current folder with links resolved, so the expected name has to start
  // from the resolved path.
  const std::string base = std::filesystem::canonical(dir.path());
  // A descriptor leads back even from a folder that has been removed or whose name is too long for
  // chdir.
  const int back = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(back, 0);
  const std::string step(200, 'd');
  int depth = 0;
  // Each case goes somewhere and gives the name expected there.
  const struct {
    const char* what;
    std::function<std::string()> go;
  } cases[] = {
      {"a folder", [&] { return chdir(base.c_str()) == 0 ? base : "chdir failed"; }},
      {"deeper than PATH_MAX",
       [&] {
         std::string deep = base;
         if (chdir(base.c_str()) != 0) return std::string("chdir failed");
         // Moves one relative step at a time, since the full name would soon be too long for a
         // call. Each step adds 201 bytes: with a PATH_MAX of 4096 and a base of 20 bytes, 41
         // steps give 8261, the first length above 8192. depth outlives the lambda for the removal
         // at the end.
         for (; deep.size() <= 2 * PATH_MAX; ++depth) {
           if (mkdir(step.c_str(), 0700) != 0 || chdir(step.c_str()) != 0) return std::string("mkdir failed");
           deep += "/" + step;
         }
         return deep;
       }},
      {"removed",
       [&] {
         const std::string gone = base + "/gone";
         // Linux lets a process remove the empty folder it stands in; it stays the current folder
         // but no longer has a name, hence the empty result.
         const bool ok = mkdir(gone.c_str(), 0700) == 0 && chdir(gone.c_str()) == 0 && rmdir(gone.c_str()) == 0;
         return std::string(ok ? "" : "rmdir failed");
       }},
  };
  for (const auto& c : cases) {
    // A setup that fails returns a text that is no absolute path, so it shows as a mismatch in the
    // comparison.
    const std::string expected = c.go();
    EXPECT_EQ(platform::current_folder(), expected) << c.what;
    ASSERT_EQ(fchdir(back), 0);
  }
  // The deep folders go from the deepest up: no name of them fits a call.
  ASSERT_EQ(chdir(base.c_str()), 0);
  for (int i = 0; i < depth; ++i) ASSERT_EQ(chdir(step.c_str()), 0);
  for (int i = 0; i < depth; ++i) {
    // The parent becomes the current folder first, so that rmdir needs only the short name of one
    // level.
    ASSERT_EQ(chdir(".."), 0);
    ASSERT_EQ(rmdir(step.c_str()), 0);
  }
  // Leaves the temporary folder before dir is destroyed at the end of the test.
  ASSERT_EQ(fchdir(back), 0);
  close(back);
}
