/*
 * Checks how INI files are read, edited and saved, both through helpers that take a path for one
 * call and through a Profile that holds several edits until it is saved. Tests build a file in a
 * TempDir, act on it and compare whole contents, and often the folder's listing too, so that a
 * changed neighbouring byte or a leftover temporary file shows up. Section names, keys and paths
 * with Japanese text go in as CP932 through base::sj, while the names on disk are UTF-8. Steps
 * that a process cannot undo or survive, such as dropping root, lowering a limit or being killed
 * by an alarm, run in a forked child that answers through its exit status.
 */
#include "platform/profile.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "base/cp932.h"
#include "platform/atomic_save.h"
#include "support/private_profile.h"
#include "support/test_support.h"

namespace {

using namespace std::string_literals;
using platform::Profile;
using platform::quote_if_needed;
using testing_support::get_private_profile_string;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;
using testing_support::write_private_profile_string;

// Turns each CR LF pair into eol and copies a lone CR or LF as it is. With eol "\n", "a\r\nb"
// becomes "a\nb".
std::string with_line_ends(const std::string& crlf_text, const std::string& eol) {
  std::string out;
  for (std::size_t i = 0; i < crlf_text.size(); ++i) {
    // On the last character compare sees only one byte, so it cannot match the pair and nothing
    // past the end is read.
    if (crlf_text.compare(i, 2, "\r\n") == 0) {
      out += eol;
      // Steps over the LF as well; without this it would be copied after eol.
      ++i;
    } else {
      out += crlf_text[i];
    }
  }
  return out;
}

// Hidden names are included, because the temporary files of a save start with a dot and must be
// noticed. A folder that cannot be opened gives an empty set, the same as an empty folder.
std::set<std::string> names_in(const std::string& folder) {
  std::set<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
    closedir(d);
  }
  return names;
}

// Gives the permission bits together with set-id and sticky bits. It follows links, and gives 0
// when stat fails because st starts zeroed.
mode_t mode_of(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// A file with most of what a hand-edited INI holds; CRLF here, other line ends made from it.
std::string tricky_file() {
  // Each line stands for one reading rule that the case table of TrickyFileWithEveryLineEnd
  // checks. [alpha] repeats [Alpha] in another case so that a second block exists, and the last
  // line has no line end so that end of file must close it too.
  return "; comment=not a key\r\n"
         "orphan=before any section\r\n"
         "[Alpha]\r\n"
         "plain=one\r\n"
         "  spaced  =  two words  \r\n"
         "\tTabbed\t=\tthree\t\r\n"
         "dq=\"  four  \"\r\n"
         "sq='five'\r\n"
         "mixed=\"six'\r\n"
         "lonequote=\"\r\n"
         "inner=a\"b\"\r\n"
         "empty=\r\n"
         "blanks=   \r\n"
         "emptyquotes=''\r\n"
         "dup=first\r\n"
         "DUP=second\r\n"
         "noequals\r\n"
         ";commented=seven\r\n"
         "eq=a=b\r\n"
         "\r\n"
         "[alpha]\r\n"
         "late=second block\r\n"
         "[ Open \r\n"
         "k=no closing bracket\r\n"
         "[ Beta ]\r\n"
         "key=beta\r\n" +
         base::sj("[日本語]\r\nキー=値\r\nヂ=dbcs\r\n[ゾーン]\r\n") + "last=no final newline";
}

// The same expectations must hold for CR LF, LF and lone CR, so the file is rewritten for each of
// them and every row is read again.
TEST(ProfileRead, TrickyFileWithEveryLineEnd) {
  struct Case {
    std::string section, key, expected;
  };
  // "DEF" is the default passed to each read, so it marks keys that must not be found: comments,
  // lines without "=", keys before any section and keys in a repeated block. An empty string means
  // the key was found with an empty value. One pair of matching quotes is taken off, so '' gives
  // nothing, while "six' and a single quote mark stay whole. Names match without regard to case or
  // outer blanks.
  const std::vector<Case> cases = {
      {"Alpha", "plain", "one"},
      {"ALPHA", "PLAIN", "one"},
      {" Alpha\t", " plain ", "one"},
      {"Alpha", "spaced", "two words"},
      {"alpha", "tabbed", "three"},
      {"Alpha", "dq", "  four  "},
      {"Alpha", "sq", "five"},
      {"Alpha", "mixed", "\"six'"},
      {"Alpha", "lonequote", "\""},
      {"Alpha", "inner", "a\"b\""},
      {"Alpha", "empty", ""},
      {"Alpha", "blanks", ""},
      {"Alpha", "emptyquotes", ""},
      {"Alpha", "dup", "first"},
      {"Alpha", "noequals", "DEF"},
      {"Alpha", ";commented", "DEF"},
      {"Alpha", "commented", "DEF"},
      {"Alpha", "eq", "a=b"},
      {"Alpha", "orphan", "DEF"},
      {"Alpha", "late", "DEF"},
      {"Beta", "key", "beta"},
      {"open", "k", "no closing bracket"},
      {"Missing", "plain", "DEF"},
      {base::sj("日本語"), base::sj("キー"), base::sj("値")},
      {base::sj("日本語"), base::sj("ヂ"), "dbcs"},
      // 0x8341 and 0x8361 differ only by the case bit of their second byte.
      {base::sj("日本語"), base::sj("ア"), "DEF"},
      // The second byte of ゾ is "]".
      {base::sj("ゾーン"), "last", "no final newline"},
  };
  TempDir dir;
  const std::string path = dir.file("tricky.ini");
  for (const auto& [eol, name] : {std::pair{"\r\n", "CRLF"}, {"\n", "LF"}, {"\r", "CR"}}) {
    write_file(path, with_line_ends(tricky_file(), eol));
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << name << " [" << c.section << "] " << c.key);
      EXPECT_EQ(get_private_profile_string(c.section, c.key, "DEF", path), c.expected);
    }
  }
}

// The buffer size counts a closing NUL, so at most buffer - 1 bytes come back, and a two-byte
// character is never halved. "ab日本" is 6 bytes: a buffer of 7 holds it all, 6 leaves room for 5
// bytes and gives 4, and 4 leaves room for 3 and gives "ab".
TEST(ProfileRead, ValueFitsTheBuffer) {
  struct Case {
    std::string value;
    std::size_t buffer;
    std::string expected;
  };
  const std::string kanji = base::sj("日本");
  const std::vector<Case> cases = {
      {std::string(2000, 'v'), 1024, std::string(1023, 'v')},
      {std::string(1023, 'v'), 1024, std::string(1023, 'v')},
      {std::string(1024, 'v'), 1024, std::string(1023, 'v')},
      {"abcdef", 5, "abcd"},
      {"abcdef", 1, ""},
      {"abcdef", 0, ""},
      {"ab" + kanji, 7, "ab" + kanji},
      {"ab" + kanji, 6, "ab" + kanji.substr(0, 2)},  // would split 本 in two
      {"ab" + kanji, 5, "ab" + kanji.substr(0, 2)},
      {"ab" + kanji, 4, "ab"},
      {"ab\0cd"s, 1024, "ab"},  // what a C caller would see
  };
  TempDir dir;
  const std::string path = dir.file("cut.ini");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value.size() << " bytes, buffer " << c.buffer);
    write_file(path, "[S]\r\nk=" + c.value + "\r\n");
    EXPECT_EQ(get_private_profile_string("S", "k", "", path, c.buffer), c.expected);
    // The default is cut by the same rules as a value from the file, so the long value is passed
    // as the default of an absent key and the same result is expected.
    EXPECT_EQ(get_private_profile_string("S", "absent", c.value, path, c.buffer), c.expected);
  }
}

// A path that cannot be read gives the default and no error, whether the file is missing, the path
// is a folder or empty, or its bytes cannot be converted. The first read shows that a CP932 path
// reaches a file whose name on disk is UTF-8.
TEST(ProfileRead, PathForms) {
  TempDir dir;
  write_file(dir.file("設定.INI"), "[S]\nk=v\n");
  EXPECT_EQ(get_private_profile_string("S", "k", "DEF", dir.path() + base::sj("/設定.INI")), "v");
  EXPECT_EQ(get_private_profile_string("S", "k", "DEF", dir.file("missing.ini")), "DEF");
  EXPECT_EQ(get_private_profile_string("S", "k", "DEF", dir.path()), "DEF");
  EXPECT_EQ(get_private_profile_string("S", "k", "DEF", dir.path() + "/\x81\x20.ini"), "DEF");  // no UTF-8 form
  EXPECT_EQ(get_private_profile_string("S", "k", "DEF", ""), "DEF");
}

TEST(ProfileRead, MegabyteOfBinaryBytes) {
  // A fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  std::string noise(1 << 20, '\0');
  for (char& c : noise) c = static_cast<char>(rng());
  TempDir dir;
  const std::string path = dir.file("noise.ini");
  // The "\n" ahead of the header ends whatever line the noise was in, so the header starts a line
  // of its own. Noise follows the section too, so the key has to be found with binary data on both
  // sides.
  write_file(path, noise + "\n[ProfileTestSection]\nk=" + std::string(2000, 'x') + "\n" + noise);
  // No buffer size is given here, so this also pins the helper's default: 1023 bytes of the 2000
  // come back.
  EXPECT_EQ(get_private_profile_string("ProfileTestSection", "k", "", path), std::string(1023, 'x'));
  write_file(path, noise);
  EXPECT_EQ(get_private_profile_string("ProfileTestSection", "k", "DEF", path), "DEF");
}

// Sections and keys stand in the order in which they were first written, not sorted. A later key
// joins its existing section, and writing "timer"/"USE" changes the value while the spelling
// already in the file stays.
TEST(ProfileWrite, NewFileHasCrlfAndCallOrder) {
  TempDir dir;
  const std::string path = dir.file("new.ini");
  // A new file gets 0666 less the umask: 0666 without 027 is 0640. The old mask returns right
  // after the first write, so the check at the end also shows that later saves keep the mode and
  // do not work it out again.
  const mode_t old_mask = umask(027);
  EXPECT_TRUE(write_private_profile_string(base::sj("画像"), base::sj("フォルダ"), "/opt/tools", path));
  umask(old_mask);
  EXPECT_TRUE(write_private_profile_string("Timer", "use", "0", path));
  EXPECT_TRUE(write_private_profile_string(base::sj("画像"), base::sj("ファイル名"), "", path));
  EXPECT_TRUE(write_private_profile_string("Timer", "interval", "30", path));
  EXPECT_TRUE(write_private_profile_string("timer", "USE", "1", path));
  EXPECT_EQ(read_file(path),
            base::sj("[画像]\r\nフォルダ=/opt/tools\r\nファイル名=\r\n") + "[Timer]\r\nuse=1\r\ninterval=30\r\n");
  EXPECT_EQ(mode_of(path), 0640u);
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"new.ini"});
}

// Each row gives the full file before and after one write, so any byte that moved without need
// fails the comparison. All rows share one path, and write_file resets its content each time.
TEST(ProfileWrite, EditKeepsEveryOtherByte) {
  struct Case {
    const char* what;
    std::string before, section, key, value, after;
  };
  // A new key goes after the last key line of the first matching block, ahead of the comments and
  // blank lines that close it. In "x=1, ;c, y=2, ;note" the key z lands after y=2: the inner
  // comment is passed, the closing one is not. Added lines take the line end the file already
  // uses, and CR LF when the file is empty.
  const std::vector<Case> cases = {
      {"replaced where it stands", "; c\r\n[A]\r\n x = 1 \r\nfoo\r\n[B]\r\nx=2\r\n", "A", "x", "9",
       "; c\r\n[A]\r\nx=9\r\nfoo\r\n[B]\r\nx=2\r\n"},
      {"file's spelling of the key kept, LF kept", "[a]\nKEY=1\nother=2\n", "A", "key", "2", "[a]\nKEY=2\nother=2\n"},
      {"empty value", "[A]\nx=1\n", "A", "x", "", "[A]\nx=\n"},
      {"new key before closing blank lines", "[A]\r\nx=1\r\n\r\n  \r\n[B]\r\ny=2\r\n", "A", "z", "3",
       "[A]\r\nx=1\r\nz=3\r\n\r\n  \r\n[B]\r\ny=2\r\n"},
      {"new key before trailing comments", "[A]\nx=1\n;c\ny=2\n;note\n\n[B]\n", "A", "z", "3",
       "[A]\nx=1\n;c\ny=2\nz=3\n;note\n\n[B]\n"},
      {"comment is no key", "[A]\n;x=1\n", "A", "x", "2", "[A]\nx=2\n;x=1\n"},
      {"line without = counts as a key line", "[A]\nflag\n;c\n", "A", "x", "2", "[A]\nflag\nx=2\n;c\n"},
      {"header missing its ]", "[ A \r\nx=1\r\n[B]\r\n", "a", "y", "2", "[ A \r\nx=1\r\ny=2\r\n[B]\r\n"},
      {"rewritten last line gets a line end", "[A]\r\nx=1", "A", "x", "2", "[A]\r\nx=2\r\n"},
      {"same value, last line still ended", "[A]\r\nx=1", "A", "x", "1", "[A]\r\nx=1\r\n"},
      {"rewritten last line ends as the file's lines", "[A]\nx=1", "A", "x", "2", "[A]\nx=2\n"},
      {"new key in an empty section", "[A]\n[B]\n", "A", "z", "3", "[A]\nz=3\n[B]\n"},
      {"new key, no final newline", "[A]\r\nx=1", "A", "y", "2", "[A]\r\nx=1\r\ny=2\r\n"},
      {"new section, no final newline", "[A]\nx=1", "B", "y", "2", "[A]\nx=1\n[B]\ny=2\n"},
      {"new section after blank lines", "[A]\nx=1\n\n", "B", "y", "2", "[A]\nx=1\n\n[B]\ny=2\n"},
      {"lone CR file", "[A]\rx=1\r", "A", "y", "2", "[A]\rx=1\ry=2\r"},
      {"first block of a section", "[A]\nx=1\n[A]\ny=2\n", "A", "y", "3", "[A]\nx=1\ny=3\n[A]\ny=2\n"},
      {"first of two keys", "[A]\nx=1\nX=2\n", "A", "x", "3", "[A]\nx=3\nX=2\n"},
      {"key before any section untouched", "x=0\r\n[A]\r\n", "A", "x", "1", "x=0\r\n[A]\r\nx=1\r\n"},
      {"blanks in the header", "[ A ]\nx=1\n", "a", "x", "2", "[ A ]\nx=2\n"},
      {"names trimmed when written", "", " A ", " x ", " v", "[A]\r\nx= v\r\n"},
      {"empty file", "", "A", "x", "1", "[A]\r\nx=1\r\n"},
      {"binary lines kept", "\0\xff\x81\r\n[A]\r\nq\x7f\r\n"s, "A", "x", "1", "\0\xff\x81\r\n[A]\r\nq\x7f\r\nx=1\r\n"s},
      {"DBCS header with 0x5D", base::sj("[ゾーン]\n[B]\n"), base::sj("ゾーン"), "x", "1",
       base::sj("[ゾーン]\nx=1\n[B]\n")},
      {"DBCS key case", base::sj("[S]\nヂ=1\n"), "s", base::sj("ア"), "2", base::sj("[S]\nヂ=1\nア=2\n")},
  };
  TempDir dir;
  const std::string path = dir.file("edit.ini");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(path, c.before);
    EXPECT_TRUE(write_private_profile_string(c.section, c.key, c.value, path));
    EXPECT_EQ(read_file(path), c.after);
    std::string read_back = c.value;
    // The value is written as given but read without its leading blanks: " v" is stored as "x= v"
    // and comes back as "v". For an empty value the search gives npos, and erasing from position 0
    // of an empty string is allowed.
    read_back.erase(0, read_back.find_first_not_of(' '));
    EXPECT_EQ(get_private_profile_string(c.section, c.key, "DEF", path), read_back);
  }
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"edit.ini"});
}

TEST(ProfileWrite, MegabyteOfBinaryKeptByteForByte) {
  std::mt19937 rng(11);
  std::string noise(1 << 20, '\0');
  for (char& c : noise) c = static_cast<char>(rng());
  // Ends the last noise line, so the new section can be added without first closing that line and
  // the old bytes are an exact prefix of the new file.
  noise += "\n";
  TempDir dir;
  const std::string path = dir.file("noise.ini");
  write_file(path, noise);
  // The section has to be added after the noise, and the check below compares the first megabyte
  // as a whole. Stray CR, LF, NUL and bracket bytes in it must survive unchanged.
  ASSERT_TRUE(write_private_profile_string("ProfileTestSection", "k", "v", path));
  const std::string after = read_file(path);
  EXPECT_EQ(after.substr(0, noise.size()), noise);
  EXPECT_EQ(get_private_profile_string("ProfileTestSection", "k", "", path), "v");
}

// A Profile works on what it read when it was made. Edits show in get at once but reach the disk
// only at save, which writes from the content read first.
TEST(ProfileObject, ReadOnceSetManyWriteOnce) {
  TempDir dir;
  const std::string path = dir.file("settings.ini");
  write_file(path, "; head\r\n[A]\r\nx=1\r\n");
  Profile profile(path);
  // Changes the file behind the Profile's back. Neither get nor save picks this up: the save
  // brings back "; head" and overwrites the changed text.
  write_file(path, "[A]\r\nx=changed meanwhile\r\n");
  EXPECT_EQ(profile.get("A", "x", "DEF"), "1");
  profile.set("A", "x", "2");
  profile.set("B", "y", "3");
  // Set after [B] was added, yet it must land in [A], because the section is found by name and not
  // by the order of the calls.
  profile.set("a", "z", "4");
  EXPECT_EQ(profile.get("A", "x", "DEF"), "2");
  EXPECT_EQ(profile.get("b", "Y", "DEF"), "3");
  EXPECT_EQ(profile.get("A", "z", "DEF"), "4");
  EXPECT_EQ(read_file(path), "[A]\r\nx=changed meanwhile\r\n");
  EXPECT_EQ(profile.save(), std::error_code());
  EXPECT_EQ(read_file(path), "; head\r\n[A]\r\nx=2\r\nz=4\r\n[B]\r\ny=3\r\n");
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"settings.ini"});
}

// Sections too large to keep in memory are read again when asked for and copied by a save;
// the first CR LF after 1 MiB is cut by the reader's buffer.
TEST(ProfileObject, LargeSectionsAsSmallOnes) {
  // "[Big]\r\n;" is 8 bytes, so with 2^20 - 9 bytes of filler the CR is the last byte of the first
  // MiB counted from the start of big, and the LF is the first byte of the next. A reader that
  // works in blocks must still take the two as one line end.
  std::string big = "[Big]\r\n;" + std::string((1 << 20) - 9, 'x') + "\r\n";
  for (int i = 0; i < 40000; ++i) big += "key" + std::to_string(i) + "=value" + std::to_string(i) + "\r\n";
  // The last line has no line end, so the first save must add one before it appends c=3.
  const std::string before = "[Small]\r\na=1\r\n" + big + "[After]\r\nb=2";
  TempDir dir;
  const std::string path = dir.file("large.ini");
  write_file(path, before);
  {
    Profile profile(path);
    EXPECT_EQ(profile.get("big", "KEY39999", "DEF"), "value39999");
    EXPECT_EQ(profile.get("After", "b", "DEF"), "2");
    // Only the small neighbours are edited in this round, so the large section has to come through
    // the save byte for byte. The next round edits the large section itself.
    profile.set("Small", "a", "9");
    profile.set("After", "c", "3");
    ASSERT_EQ(profile.save(), std::error_code());
  }
  EXPECT_EQ(read_file(path), "[Small]\r\na=9\r\n" + big + "[After]\r\nb=2\r\nc=3\r\n");
  {
    Profile profile(path);
    profile.set("Big", "key0", "changed");
    profile.set("Big", "new", "4");
    ASSERT_EQ(profile.save(), std::error_code());
  }
  std::string changed = big;
  // 11 is the length of "key0=value0". The search finds that key and not key10 or key20, because
  // the text needs "=" directly after "key0".
  changed.replace(changed.find("key0=value0"), 11, "key0=changed");
  changed += "new=4\r\n";
  EXPECT_EQ(read_file(path), "[Small]\r\na=9\r\n" + changed + "[After]\r\nb=2\r\nc=3\r\n");
}

// quote_if_needed must undo what the reader does: the reader drops outer blanks and one pair of
// matching quotes. A value that starts or ends with a blank or a quote therefore gets an extra
// pair, so "quoted" is stored as ""quoted"" and only the outer pair is lost on reading. Quotes and
// blanks inside a value need nothing.
TEST(ProfileWrite, QuotedValuesReadBackUnchanged) {
  struct Case {
    std::string value, written;
  };
  const std::string padded = base::sj("  残り%d日  ");
  const std::vector<Case> cases = {
      {"plain", "plain"},
      {"in ner", "in ner"},
      {"a\"b'c", "a\"b'c"},
      {"", ""},
      {base::sj("ＭＳ Ｐゴシック"), base::sj("ＭＳ Ｐゴシック")},
      {"/home/u/pictures ", "\"/home/u/pictures \""},
      {padded, "\"" + padded + "\""},
      {"\ttab", "\"\ttab\""},
      {"\"quoted\"", "\"\"quoted\"\""},
      {"'single'", "\"'single'\""},
      {"\"", "\"\"\""},
      {"'", "\"'\""},
      {"end\"", "\"end\"\""},
      {"\"start", "\"\"start\""},
  };
  TempDir dir;
  const std::string path = dir.file("quotes.ini");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // Starts each row from no file, so the expected content is always a fresh section with CR LF.
    // In the first row there is nothing to remove and the failure does not matter.
    unlink(path.c_str());
    ASSERT_TRUE(write_private_profile_string("S", "k", quote_if_needed(c.value), path));
    EXPECT_EQ(read_file(path), "[S]\r\nk=" + c.written + "\r\n");
    EXPECT_EQ(get_private_profile_string("S", "k", "DEF", path), c.value);
  }
}

// A save that puts a new file in place by name would turn a link into a plain file. The target has
// to be replaced instead, through more than one link, and both links must still be links
// afterwards.
TEST(ProfileWrite, ModeKeptAndLinkWrittenThrough) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.file("real").c_str(), 0755), 0);
  const std::string real = dir.file("real/settings.ini");
  write_file(real, "[A]\nx=1\n");
  // chmod is used because the mode given when a file is created is reduced by the umask. 0604 is
  // unusual enough that a file created with default modes would hardly match it by chance.
  chmod(real.c_str(), 0604);
  ASSERT_EQ(symlink("real/settings.ini", dir.file("link.ini").c_str()), 0);  // relative to the link's folder
  ASSERT_EQ(symlink(dir.file("link.ini").c_str(), dir.file("chain.ini").c_str()), 0);

  EXPECT_TRUE(write_private_profile_string("A", "x", "2", dir.file("chain.ini")));
  EXPECT_EQ(read_file(real), "[A]\nx=2\n");
  EXPECT_EQ(mode_of(real), 0604u);
  struct stat st {};
  ASSERT_EQ(lstat(dir.file("link.ini").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(lstat(dir.file("chain.ini").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  // A temporary file for this save belongs next to the real file, so this is the folder where a
  // leftover would show.
  EXPECT_EQ(names_in(dir.file("real")), std::set<std::string>{"settings.ini"});

  // A dangling link creates its target.
  ASSERT_EQ(symlink("real/later.ini", dir.file("dangling.ini").c_str()), 0);
  EXPECT_TRUE(write_private_profile_string("A", "x", "3", dir.file("dangling.ini")));
  EXPECT_EQ(read_file(dir.file("real/later.ini")), "[A]\r\nx=3\r\n");

  // A link to itself never ends at a file, so the save must give up and report failure rather than
  // follow it without end.
  ASSERT_EQ(symlink("loop.ini", dir.file("loop.ini").c_str()), 0);
  EXPECT_FALSE(write_private_profile_string("A", "x", "4", dir.file("loop.ini")));
}

TEST(ProfileWrite, PathsThatCannotBeWritten) {
  TempDir dir;
  EXPECT_FALSE(write_private_profile_string("A", "x", "1", ""));
  EXPECT_FALSE(write_private_profile_string("A", "x", "1", dir.path()));                    // a folder
  EXPECT_FALSE(write_private_profile_string("A", "x", "1", dir.file("no/such.ini")));       // no folder
  EXPECT_FALSE(write_private_profile_string("A", "x", "1", dir.path() + "/\x81\x20.ini"));  // no UTF-8 form
  // None of the failed attempts may leave anything behind, neither a temporary file nor a missing
  // folder created on the way.
  EXPECT_TRUE(names_in(dir.path()).empty());
  EXPECT_TRUE(write_private_profile_string("A", "x", "1", dir.path() + base::sj("/設定.INI")));
  EXPECT_EQ(read_file(dir.file("設定.INI")), "[A]\r\nx=1\r\n");
}

// Runs body in a forked child: 1 for true, 0 for false, -1 when the child ended otherwise.
int in_child(const std::function<bool()>& body) {
  const pid_t pid = fork();
  if (pid < 0) return -1;
  // _exit skips the exit handlers and the flushing of output buffers copied from the parent, which
  // would otherwise run or print twice. Failed EXPECTs inside the child would not reach the parent
  // either, so body has to answer with its bool.
  if (pid == 0) _exit(body() ? 0 : 1);
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status) == 0 ? 1 : WEXITSTATUS(status) == 1 ? 0 : -1;
}

// Root ignores file modes: as root the write runs in a child that has dropped to nobody.
int write_unprivileged(const std::string& section, const std::string& key, const std::string& value,
                       const std::string& path) {
  if (geteuid() != 0) return write_private_profile_string(section, key, value, path) ? 1 : 0;
  return in_child([&] {
    constexpr uid_t kNobody = 65534;
    // The order matters: groups go first and the user last, because a process that has given up
    // root may no longer change its groups. Setting real, effective and saved ids together leaves
    // no way back to root.
    if (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
        setresuid(kNobody, kNobody, kNobody) != 0)
      _exit(3);
    return write_private_profile_string(section, key, value, path);
  });
}

// Replacing a file by rename needs write permission on the folder only, so a read-only file in an
// open folder could be replaced unless the save checks the file itself. The reverse also counts: a
// writable file in a read-only folder cannot be saved, since no temporary file can be made there.
TEST(ProfileWriteAccess, ReadOnlyFileOrFolderLeavesTheFileAlone) {
  struct Case {
    const char* what;
    mode_t folder_mode;
    mode_t file_mode;  // 0: no file
    bool written;
  };
  const std::vector<Case> cases = {
      {"writable", 0777, 0666, true},          {"new file in a writable folder", 0777, 0, true},
      {"read-only file", 0777, 0444, false},   {"unreadable file", 0777, 0222, false},
      {"read-only folder", 0555, 0666, false}, {"new file in a read-only folder", 0555, 0, false},
  };
  const std::string before = "; keep\r\n[A]\r\nx=1\r\n";
  TempDir dir;
  // Others may pass through the folder but not list it, which is enough for the child running as
  // nobody to reach the work folder.
  chmod(dir.path().c_str(), 0711);
  const std::string folder = dir.file("work");
  const std::string path = folder + "/settings.ini";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    if (c.file_mode) {
      write_file(path, before);
      chmod(path.c_str(), c.file_mode);
    }
    // The folder's mode is set last, since with 0555 an ordinary user could no longer create the
    // file in it.
    chmod(folder.c_str(), c.folder_mode);

    EXPECT_EQ(write_unprivileged("A", "x", "2", path), c.written ? 1 : 0);

    // Restores access so that the checks and the removal below work for an ordinary user as well.
    // In rows without a file the second chmod fails, which is harmless.
    chmod(folder.c_str(), 0700);
    chmod(path.c_str(), 0600);
    if (c.written) {
      EXPECT_EQ(read_file(path), c.file_mode ? "; keep\r\n[A]\r\nx=2\r\n" : "[A]\r\nx=2\r\n");
      EXPECT_EQ(names_in(folder), std::set<std::string>{"settings.ini"});
    } else if (c.file_mode) {
      EXPECT_EQ(read_file(path), before);
      EXPECT_EQ(names_in(folder), std::set<std::string>{"settings.ini"});
    } else {
      EXPECT_TRUE(names_in(folder).empty());
    }
    unlink(path.c_str());
    // Fails if anything is left in the folder, and clears the name for the mkdir of the next row.
    ASSERT_EQ(rmdir(folder.c_str()), 0);
  }
}

// A disk that fills up halfway through the temporary file.
TEST(ProfileWriteAccess, FailedWriteLeavesOldFileAndNoTemporary) {
  TempDir dir;
  const std::string path = dir.file("settings.ini");
  // 8013 bytes in all, so the 4096-byte limit set below is hit in the middle of the new content
  // and not after it.
  const std::string before = "[A]\r\nx=1\r\n;" + std::string(8000, '-') + "\r\n";
  write_file(path, before);
  const int result = in_child([&] {
    // The default action of SIGXFSZ kills the process. Ignored, the signal makes the write fail
    // with an error, which is the path under test.
    signal(SIGXFSZ, SIG_IGN);
    // Lowering the hard limit cannot be undone by an ordinary process, and it would affect every
    // later test, hence the child.
    const rlimit limit{4096, 4096};
    return setrlimit(RLIMIT_FSIZE, &limit) == 0 && write_private_profile_string("A", "x", "2", path);
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(read_file(path), before);
  EXPECT_EQ(names_in(dir.path()), std::set<std::string>{"settings.ini"});
}

// Links and files of other users, as the kernel protects them in sticky shared folders: links
// wherever they stand, regular files in sticky world-writable folders. Other users' files are
// made as root with chown.
TEST(ProfileLinks, FollowedOnlyWhenTheUserOrTheFolderOwnerMadeThem) {
  if (geteuid() != 0) GTEST_SKIP() << "making another user's link needs root";
  const uid_t me = geteuid();
  constexpr uid_t kOwner = 65534, kStranger = 65533;
  struct Case {
    const char* what;
    bool link;  // else a regular file, mode 666
    mode_t folder_mode;
    uid_t folder_owner, owner;
    bool followed;
  };
  // A link is followed when its owner is the current user or the folder's owner, whatever the
  // folder's mode. A regular file is refused only when a stranger owns it in a folder that is both
  // sticky and writable by all: 01777 refuses it, while 01775 and 0777 do not.
  const std::vector<Case> cases = {
      {"my link, my folder", true, 0755, me, me, true},
      {"stranger's link, my folder open to all", true, 0777, me, kStranger, false},
      {"my link, sticky shared folder", true, 01777, kOwner, me, true},
      {"owner's link, sticky shared folder", true, 01777, kOwner, kOwner, true},
      {"stranger's link, sticky shared folder", true, 01777, kOwner, kStranger, false},
      {"owner's link, shared folder", true, 0777, kOwner, kOwner, true},
      {"stranger's link, shared folder", true, 0777, kOwner, kStranger, false},
      {"owner's link, another user's folder", true, 0755, kOwner, kOwner, true},
      {"my file, sticky shared folder", false, 01777, kOwner, me, true},
      {"owner's file, sticky shared folder", false, 01777, kOwner, kOwner, true},
      {"stranger's file, sticky shared folder", false, 01777, kOwner, kStranger, false},
      {"stranger's file, sticky folder closed to others", false, 01775, kOwner, kStranger, true},
      {"stranger's file, shared folder", false, 0777, kOwner, kStranger, true},
  };
  TempDir dir;
  const std::string target = dir.file("target.ini");
  const std::string before = "[A]\r\nx=target\r\n";
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = dir.file("folder" + std::to_string(n++));
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    // mkdir reduces its mode by the umask, so the exact bits, above all write for others, need a
    // separate chmod.
    ASSERT_EQ(chmod(folder.c_str(), c.folder_mode), 0);
    ASSERT_EQ(chown(folder.c_str(), c.folder_owner, static_cast<gid_t>(-1)), 0);
    const std::string name = folder + "/settings.ini";
    const std::string& file = c.link ? target : name;
    // Written again for each row, because a row that was followed left x=new in the shared target.
    write_file(file, before);
    if (c.link) {
      ASSERT_EQ(symlink(target.c_str(), name.c_str()), 0);
    } else {
      ASSERT_EQ(chmod(name.c_str(), 0666), 0);
    }
    // lchown changes the owner of the link itself; chown would follow it and change the target.
    // The group id -1 leaves the group as it is.
    ASSERT_EQ(lchown(name.c_str(), c.owner, static_cast<gid_t>(-1)), 0);

    EXPECT_EQ(get_private_profile_string("A", "x", "DEF", name), c.followed ? "target" : "DEF");
    EXPECT_EQ(write_private_profile_string("A", "x", "new", name), c.followed);
    EXPECT_EQ(read_file(file), c.followed ? "[A]\r\nx=new\r\n" : before);
    struct stat st {};
    ASSERT_EQ(lstat(name.c_str(), &st), 0);
    EXPECT_EQ(S_ISLNK(st.st_mode), c.link);
    EXPECT_EQ(names_in(folder), std::set<std::string>{"settings.ini"});

    // My own link to it is followed only as far as the next link or file may be.
    const std::string mine = dir.file("mine.ini");
    ASSERT_EQ(symlink(name.c_str(), mine.c_str()), 0);
    // After a followed row the value is already "new", so only the difference from the default is
    // tested. The link mine belongs to the current user in their own folder, so a refusal can come
    // only from what it points to.
    EXPECT_EQ(get_private_profile_string("A", "x", "DEF", mine) != "DEF", c.followed);
    EXPECT_EQ(write_private_profile_string("A", "x", "again", mine), c.followed);
    unlink(mine.c_str());
  }
}

// The settings file may be anything a name can stand for; none of it may hang the program
// or eat its memory.
TEST(ProfileNotRegular, ReadsAsUnreadableAndIsNotWritten) {
  TempDir dir;
  // Uses lstat, so a link is reported as a link and not as what it points to. Comparing the kind
  // before and after a write shows whether a save put a regular file in its place. 0 means there
  // is nothing at the path.
  const auto kind_of = [](const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & S_IFMT : 0;
  };
  // Opening a FIFO to read normally waits for a writer, and none ever comes here; /dev/zero never
  // reaches an end. These two would hang a plain read or fill the memory.
  ASSERT_EQ(mkfifo(dir.file("fifo.ini").c_str(), 0600), 0);
  ASSERT_EQ(symlink("/dev/zero", dir.file("zero.ini").c_str()), 0);
  ASSERT_EQ(mkdir(dir.file("folder.ini").c_str(), 0700), 0);
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = dir.file("socket.ini");
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  // copy adds no closing NUL. The address starts zeroed and the size check above is strict, so at
  // least one zero byte follows the path.
  socket_path.copy(address.sun_path, socket_path.size());
  ASSERT_EQ(bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  // The largest file still read, and one byte more; sparse, with a key at the end.
  const std::string tail = "\n[A]\nx=1\n";
  for (const auto& [name, size] :
       {std::pair{"largest.ini", platform::kMaxProfileSize}, std::pair{"huge.ini", platform::kMaxProfileSize + 1}}) {
    const int fd = open(dir.file(name).c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // Writing the 9-byte tail at size - 9 makes the file exactly size bytes long, and the gap
    // before it takes no disk space and reads as zeros. The "\n" that opens the tail ends that run
    // of zeros, so [A] starts a line.
    ASSERT_EQ(pwrite(fd, tail.data(), tail.size(), static_cast<off_t>(size - tail.size())),
              static_cast<ssize_t>(tail.size()));
    close(fd);
  }
  // A file of exactly kMaxProfileSize is still read up to its end, so the limit is inclusive and
  // huge.ini is refused for a single byte.
  EXPECT_EQ(get_private_profile_string("A", "x", "DEF", dir.file("largest.ini")), "1");

  struct Case {
    const char* name;
    bool try_write;  // never aim a write at the real /dev/zero
  };
  for (const Case& c : {Case{"fifo.ini", true}, Case{"zero.ini", false}, Case{"folder.ini", true},
                        Case{"socket.ini", true}, Case{"huge.ini", true}}) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file(c.name);
    const auto kind = kind_of(path);
    // In a child under an alarm: a read that blocks or runs on ends it and fails the case.
    EXPECT_EQ(in_child([&] {
                // SIGALRM ends the process by default, so in_child reports -1 instead of 1. The
                // alarm is set inside the child because a forked child does not inherit one, and
                // in the parent it would end the whole test run.
                alarm(20);
                return get_private_profile_string("A", "x", "DEF", path) == "DEF";
              }),
              1);
    if (c.try_write) {
      EXPECT_EQ(in_child([&] {
                  alarm(20);
                  return !write_private_profile_string("A", "x", "2", path);
                }),
                1);
      EXPECT_EQ(kind_of(path), kind);
    }
  }
  EXPECT_EQ(kind_of(dir.file("huge.ini")), static_cast<mode_t>(S_IFREG));
  struct stat st {};
  ASSERT_EQ(stat(dir.file("huge.ini").c_str(), &st), 0);
  // The size is checked as well as the kind: a save that had wrongly gone ahead would leave a
  // regular file too, only a much shorter one.
  EXPECT_EQ(static_cast<std::size_t>(st.st_size), platform::kMaxProfileSize + 1);
  close(sock);
}

// What Profile::save gives for the file at path with [A] x set, in a child: under an alarm
// (a read that hangs fails the row), as nobody when asked and root, with meanwhile run
// between the read and the save. -1 when the child could not tell.
std::error_code save_cause(const std::string& path, bool as_nobody,
                           const std::function<void(Profile&, const std::string&)>& meanwhile) {
  // An exit status carries 8 bits, so error numbers 0 to 254 pass through and 255 is kept for
  // "could not tell". A save that succeeds gives 0, which matches no row of the caller's table.
  constexpr int kChildFailed = 255;
  const pid_t pid = fork();
  if (pid < 0) return {-1, std::generic_category()};
  if (pid == 0) {
    alarm(20);
    constexpr uid_t kNobody = 65534;
    // Applies only when running as root. An ordinary user is bound by file modes already, and
    // could not change ids anyway.
    if (as_nobody && geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
         setresuid(kNobody, kNobody, kNobody) != 0))
      _exit(kChildFailed);
    // The file is read here, before meanwhile runs, so whatever meanwhile does to it falls between
    // the read and the save.
    Profile profile(path);
    profile.set("A", "x", "2");
    if (meanwhile) meanwhile(profile, path);
    const int cause = profile.save().value();
    _exit(cause >= 0 && cause < kChildFailed ? cause : kChildFailed);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) == kChildFailed)
    return {-1, std::generic_category()};
  // Only the number crosses the process border, so the code is built again in the generic
  // category, the one that std::make_error_code gives for std::errc in the comparison.
  return {WEXITSTATUS(status), std::generic_category()};
}

// Each way a save can fail tells its own cause, from the name to the last write.
TEST(ProfileSave, TellsWhyTheFileWasNotWritten) {
  const bool root = geteuid() == 0;
  TempDir dir;
  chmod(dir.path().c_str(), 0711);  // for the rows run as nobody
  const std::string small = "[A]\r\nx=1\r\n;" + std::string(8000, '-') + "\r\n";
  // [Big] is too large to keep in memory: it is read again, or copied, from the file read.
  const std::string big = "[A]\r\nx=1\r\n[Big]\r\nk=v\r\n;" + std::string(std::size_t{1} << 19, '-') + "\r\n";
  const auto file = [&](const std::string& name, const std::string& bytes) {
    write_file(dir.file(name), bytes);
    return dir.file(name);
  };
  // Cuts the file in place to 10 bytes, exactly "[A]\r\nx=1\r\n", so the small section is still
  // there and all of [Big] is gone.
  const auto shrink = [](const std::string& path) { [[maybe_unused]] const int shrunk = truncate(path.c_str(), 10); };
  // Root writes whatever the modes say: such a row runs as nobody. Another user's link is
  // made with lchown: only as root.
  enum class Who { kAnyone, kNobody, kRootOnly };
  struct Case {
    const char* what;
    std::errc cause;
    Who who;
    std::function<std::string()> make;  // what the row saves to; its path
    std::function<void(Profile&, const std::string&)> meanwhile = {};
  };
  // Each make builds its own file or folder under its own name, so rows do not disturb each other.
  // It runs in the parent before the fork, with full rights even for rows that are saved as
  // nobody, while meanwhile runs in the child, where a lowered limit ends with it.
  const std::vector<Case> cases = {
      {"name with no file system form", std::errc::illegal_byte_sequence, Who::kAnyone,
       [&] { return dir.path() + "/\x81\x20.ini"; }},
      {"a file where a folder should be", std::errc::not_a_directory, Who::kAnyone,
       [&] { return file("plain", "") + "/settings.ini"; }},
      {"no such folder", std::errc::no_such_file_or_directory, Who::kAnyone,
       [&] { return dir.file("none/settings.ini"); }},
      {"a loop of links", std::errc::too_many_symbolic_link_levels, Who::kAnyone,
       [&] {
         symlink("loop.ini", dir.file("loop.ini").c_str());
         return dir.file("loop.ini");
       }},
      {"another user's link in a shared folder", std::errc::operation_not_permitted, Who::kRootOnly,
       [&] {
         mkdir(dir.file("shared").c_str(), 0777);
         chmod(dir.file("shared").c_str(), 0777);
         symlink(file("target.ini", small).c_str(), dir.file("shared/settings.ini").c_str());
         lchown(dir.file("shared/settings.ini").c_str(), 65533, static_cast<gid_t>(-1));
         return dir.file("shared/settings.ini");
       }},
      {"a folder", std::errc::is_a_directory, Who::kAnyone,
       [&] {
         mkdir(dir.file("folder.ini").c_str(), 0700);
         return dir.file("folder.ini");
       }},
      {"a FIFO", std::errc::operation_not_supported, Who::kAnyone,
       [&] {
         mkfifo(dir.file("fifo.ini").c_str(), 0600);
         return dir.file("fifo.ini");
       }},
      {"larger than the limit", std::errc::file_too_large, Who::kAnyone,
       [&] {
         const std::string path = file("huge.ini", small);
         EXPECT_EQ(truncate(path.c_str(), static_cast<off_t>(platform::kMaxProfileSize + 1)), 0);
         return path;
       }},
      {"read-only folder", std::errc::permission_denied, Who::kNobody,
       [&] {
         mkdir(dir.file("ro").c_str(), 0755);
         const std::string path = file("ro/settings.ini", small);
         chmod(path.c_str(), 0666);
         // Closed only after the file is in it. The file itself is open to all at 0666, so the
         // folder's mode is the one thing that can refuse the save.
         chmod(dir.file("ro").c_str(), 0555);
         return path;
       }},
      {"file size limit reached while writing", std::errc::file_too_large, Who::kAnyone,
       [&] { return file("limited.ini", small); },
       [](Profile&, const std::string&) {
         signal(SIGXFSZ, SIG_IGN);
         const rlimit limit{4096, 4096};
         setrlimit(RLIMIT_FSIZE, &limit);
       }},
      {"shrank before a section was read again", std::errc::resource_unavailable_try_again, Who::kAnyone,
       [&] { return file("shrank.ini", big); },
       [&](Profile& profile, const std::string& path) {
         shrink(path);
         // get returns text and so has no way to report the failed read; the cause is expected
         // from the save that follows.
         profile.get("Big", "k", "");
       }},
      {"shrank before the save copied a section", std::errc::resource_unavailable_try_again, Who::kAnyone,
       [&] { return file("copied.ini", big); }, [&](Profile&, const std::string& path) { shrink(path); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Skipped before make is called, because without root the lchown in it would fail and the link
    // would belong to the current user, who may follow it.
    if (c.who == Who::kRootOnly && !root) continue;
    const std::error_code cause = save_cause(c.make(), c.who == Who::kNobody, c.meanwhile);
    EXPECT_EQ(cause, std::make_error_code(c.cause)) << cause.message();
  }
  // Gives back write permission on the folder, without which an ordinary user could not delete the
  // file inside it.
  chmod(dir.file("ro").c_str(), 0755);
}

// A save killed half-way leaves its temporary file; the next save to the same file removes
// it, and nothing else.
TEST(ProfileWrite, LeftoversOfAKilledSaveGoAtTheNextSave) {
  TempDir dir;
  const std::string path = dir.file("settings.ini");
  write_file(path, "[A]\r\nx=1\r\n");
  // The pattern is a dot, the file's name, ".save-" and six characters. The names to be kept miss
  // it by one character, by the leading dot or by the name of the file.
  const std::set<std::string> leftovers = {".settings.ini.save-a1B2c3", ".settings.ini.save-ZZZZZZ"};
  std::set<std::string> kept = {"settings.ini",
                                ".settings.ini.save-a1B2c",    // not a name we make
                                ".settings.ini.save-a1B2c3d",  //
                                ".other.ini.save-a1B2c3",      // another file's
                                "settings.ini.save-a1B2c3",    //
                                "other.txt"};
  for (const std::string& name : leftovers) write_file(dir.file(name), "half a save");
  for (const std::string& name : kept)
    if (name != "settings.ini") write_file(dir.file(name), "not ours");
  // Named like ours but a folder, a link, or the file of a save still running.
  ASSERT_EQ(mkdir(dir.file(".settings.ini.save-folder").c_str(), 0700), 0);
  ASSERT_EQ(symlink("other.txt", dir.file(".settings.ini.save-link00").c_str()), 0);
  write_file(dir.file(".settings.ini.save-locked"), "live");
  const int live = open(dir.file(".settings.ini.save-locked").c_str(), O_RDONLY);
  // The lock belongs to this open of the file, so the cleaning code, which has to open it again,
  // meets the lock even within the same process. It must be held until the listing has been
  // compared, which is why live is closed last.
  ASSERT_EQ(flock(live, LOCK_EX), 0);
  kept.insert({".settings.ini.save-folder", ".settings.ini.save-link00", ".settings.ini.save-locked"});

  EXPECT_TRUE(write_private_profile_string("A", "x", "1", path));  // nothing to change: still cleans up
  EXPECT_EQ(names_in(dir.path()), kept);
  // Shows that the cleaning did not reach through the link to the file behind it.
  EXPECT_EQ(read_file(dir.file("other.txt")), "not ours");
  close(live);
}

// However a save fails, the write throwing included, its temporary file goes with its
// descriptor (and the lock on it) at once, not at the next save or the end of the process.
TEST(ProfileWrite, AFailedSaveLeavesNoTemporaryFileOpen) {
  // The iterator's own descriptor on /proc/self/fd is counted too, but it is in both the earlier
  // and the later count, so the comparison holds.
  const auto open_descriptors = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator{});
  };
  const struct {
    const char* what;
    const char* target;  // a folder in the file's place makes the rename fail
    bool throws;
  } cases[] = {
      {"the write throws", "settings.ini", true},
      {"the rename fails", "folder", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    write_file(dir.file("settings.ini"), "[A]\r\nx=1\r\n");
    ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0700), 0);
    write_file(dir.file("folder/in"), "");
    const auto before = open_descriptors();
    const auto save = [&] {
      struct stat written {};
      return platform::replace_file(
          dir.file(c.target), nullptr,
          [&](platform::SaveWriter& out) {
            // Content goes out before the throw, so the failure comes in the middle of a save and
            // not before it started.
            out.write("[A]\r\nx=2\r\n");
            if (c.throws) throw std::runtime_error("no room");
          },
          written);
    };
    if (c.throws)
      EXPECT_THROW(save(), std::runtime_error);
    else
      EXPECT_TRUE(save());
    // A temporary file can vanish from the folder while its descriptor stays open and keeps the
    // lock, so the count is checked as well as the listing.
    EXPECT_EQ(open_descriptors(), before);
    // The extra parentheses are needed because the macro would take the comma between the braces
    // as the start of another argument.
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"settings.ini", "folder"}));
    EXPECT_EQ(read_file(dir.file("settings.ini")), "[A]\r\nx=1\r\n");
  }
}

}  // namespace
