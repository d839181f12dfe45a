/*
 * Checks how picture files are recognised, listed and drawn at random, and how a path is expanded
 * to its stored name. Most tests build a temporary folder, set fields of the form that the tested
 * functions read through the holder, call ListImageFiles or ChooseRandomImage, and then look at
 * ImageFileList, ImageFileName and the recorded warnings. The draws share the global RandSeed,
 * which a test sets where the exact sequence matters to it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <vector>

#include "base/cp932.h"
#include "core/unitCommon.h"
#include "platform/paths.h"
#include "settings/formMain.h"
#include "support/holder.h"
#include "support/test_support.h"

using testing_support::TempDir;
using testing_support::write_file;

namespace {

// Gives each test its own form, warning recorder and folder. The form and the recorder must stay
// declared before the scope that points at them: members are built in this order and destroyed in
// reverse, so the scope ends while both still exist.
class Pictures : public ::testing::Test {
 protected:
  // The folder of the edge cases: pictures, a hidden one, a subfolder named like one, links.
  void MakeMixedFolder() {
    for (const char* name : {"x.JPG", "y.jpeg", "z.bmp", ".h.jpg", "notes.txt", "noext"})
      write_file(dir.file(name), "x");
    mkdir(dir.file("s.jpg").c_str(), 0755);
    // The link targets are relative, so they resolve inside the test folder: one to a picture, one
    // to a folder, one to nothing. Only the first can be listed, though all three names look like
    // pictures.
    symlink("z.bmp", dir.file("link.jpg").c_str());
    symlink("s.jpg", dir.file("dirlink.bmp").c_str());
    symlink("gone.jpg", dir.file("dangling.jpg").c_str());
  }

  TMainForm form;
  testing_support::RecordingWarnings sink;
  testing_support::HolderScope uses_holder{form, &sink};
  TempDir dir;
};

}  // namespace

TEST(PictureType, Table) {
  // The extension runs from the last dot of the last path part and keeps its case, so "g.jpg.txt"
  // gives ".txt" and "/a.jpg/b" gives nothing. The picture test ignores case but not a trailing
  // blank, which makes ".jpg " no match.
  struct Case {
    const char* name;  // UTF-8
    const char* ext;
    bool picture, with_all_formats;
  } cases[] = {
      {"A.JPG", ".JPG", true, true},       {"b.Bmp", ".Bmp", true, true},       {"c.jpeg", ".jpeg", false, true},
      {"d.JPE", ".JPE", false, true},      {"e.gif", ".gif", false, true},      {"f", "", false, false},
      {"g.jpg.txt", ".txt", false, false}, {"/p/写真.jpg", ".jpg", true, true}, {"/a.jpg/b", "", false, false},
      {"ﾃｽﾄ.BMP", ".BMP", true, true},     {".jpg", ".jpg", true, true},        {"a.jpg ", ".jpg ", false, false},
      {"h.PNG", ".PNG", false, true},      {"i.HeIc", ".HeIc", false, true},    {"j.avif", ".avif", false, true},
      {"k.webp", ".webp", false, true},    {"l.TIF", ".TIF", false, true},      {"m.tiff", ".tiff", false, true},
      {"n.heif", ".heif", false, true},    {"o.png ", ".png ", false, false},   {"p.svg", ".svg", false, false},
  };
  TMainForm form;
  testing_support::HolderScope uses_holder{form};
  for (const auto& c : cases) {
    EXPECT_EQ(ExtractFileExt(base::sj(c.name)), base::sj(c.ext)) << c.name;
    form.view.formats = false;
    EXPECT_EQ(IsPictureFileName(base::sj(c.name)), c.picture) << c.name;
    form.view.formats = true;
    EXPECT_EQ(IsPictureFileName(base::sj(c.name)), c.with_all_formats) << c.name;
  }
}

// The file chooser lists these: ".jpg" and ".bmp" first, as before the other formats came, and
// each of them is a picture's name.
TEST(PictureType, ExtensionsOfTheMomentJpgAndBmpFirst) {
  TMainForm form;
  testing_support::HolderScope uses_holder{form};
  const std::vector<std::string_view> classic = {"jpg", "bmp"};
  const std::vector<std::string_view> all = {"jpg", "bmp", "jpeg", "jpe",  "png",  "webp",
                                             "gif", "tif", "tiff", "heic", "heif", "avif"};
  // The vectors are compared whole, so the order counts as well as the members; a new format has
  // to be added here at its place.
  for (const bool formats : {false, true}) {
    form.view.formats = formats;
    EXPECT_EQ(picture_extensions(), formats ? all : classic);
    for (const std::string_view ext : picture_extensions())
      EXPECT_TRUE(IsPictureFileName(std::string("a.").append(ext))) << ext;
  }
}

TEST_F(Pictures, ListingKeepsPicturesInDirectoryOrder) {
  MakeMixedFolder();
  const std::set<std::string> pictures = {"x.JPG", "z.bmp", "link.jpg"};
  std::vector<std::string> expected;
  // The file system fixes the order, which can differ from one machine to another, so the expected
  // list is gathered by walking the same folder instead of being written out or sorted.
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    if (pictures.count(e.path().filename())) expected.push_back(e.path().filename());

  ListImageFiles(dir.path());
  EXPECT_EQ(form.ImageFileList, expected);
  // A leftover entry shows that a listing replaces the old one rather than adding to it, and the
  // slash at the end of the folder must not change the result.
  form.ImageFileList = {"stale"};
  ListImageFiles(dir.path() + "/");
  EXPECT_EQ(form.ImageFileList, expected);
  EXPECT_TRUE(sink.messages.empty());

  // With every format taken, the JPEG named ".jpeg" joins them.
  form.view.formats = true;
  ListImageFiles(dir.path());
  EXPECT_NE(std::find(form.ImageFileList.begin(), form.ImageFileList.end(), "y.jpeg"), form.ImageFileList.end());
  // Exactly one more: the hidden file, the folder named like a picture and the links to a folder
  // or to nothing stay out under the wider rule too.
  EXPECT_EQ(form.ImageFileList.size(), expected.size() + 1);
}

TEST_F(Pictures, BadFoldersGiveAnEmptyListing) {
  write_file(dir.file("file.jpg"), "x");
  // A path that does not exist and one that is a plain file both clear the old listing, so no name
  // from an earlier folder can be joined to this one.
  for (const std::string& folder : {dir.file("missing"), dir.file("file.jpg")}) {
    form.ImageFileList = {"stale"};
    ListImageFiles(folder);
    EXPECT_TRUE(form.ImageFileList.empty()) << folder;
  }
}

TEST_F(Pictures, ChooseJoinsFolderAndNameWithOneSlash) {
  // With a single picture every draw has the same outcome, so the joined path can be compared
  // exactly without setting the seed.
  write_file(dir.file("only.jpg"), "x");
  form.RandomImage = true;
  for (const std::string& folder : {dir.path(), dir.path() + "/"}) {
    form.ImageFolder = folder;
    ChooseRandomImage();
    EXPECT_EQ(form.ImageFileName, dir.path() + "/only.jpg");
  }
  EXPECT_TRUE(sink.messages.empty());
}

TEST_F(Pictures, NoPictureWarnsAndKeepsTheFile) {
  write_file(dir.file("notes.txt"), "x");
  form.RandomImage = true;
  form.ImageFolder = dir.path();
  // The earlier choice has to survive an empty folder, since the name is replaced only when there
  // is a picture to put in its place.
  form.ImageFileName = "/old.jpg";
  ChooseRandomImage();
  EXPECT_EQ(sink.messages, std::vector<std::string>{base::sj("読み込む画像がありません。")});
  EXPECT_EQ(form.ImageFileName, "/old.jpg");
}

TEST_F(Pictures, RandomImageClearTouchesNothing) {
  form.RandomImage = false;
  form.ImageFolder = dir.file("missing");
  form.ImageFileList = {"kept.jpg"};
  form.ImageFileName = "/old.jpg";
  // An unchanged seed proves that no number was drawn, and the kept list that the missing folder
  // was not read, as reading it would have emptied the list.
  RandSeed = 77;
  ChooseRandomImage();
  EXPECT_EQ(form.ImageFileList, std::vector<std::string>{"kept.jpg"});
  EXPECT_EQ(form.ImageFileName, "/old.jpg");
  EXPECT_EQ(RandSeed, 77u);
  EXPECT_TRUE(sink.messages.empty());
}

// A picture that failed is not drawn again while it stays as it was; a changed one is, and a
// folder of broken pictures only draws as it always did.
TEST_F(Pictures, KnownBrokenPicturesAreLeftOutWhileUnchanged) {
  for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) write_file(dir.file(name), "x");
  form.RandomImage = true;
  form.ImageFolder = dir.path();
  // Collects the bare names seen in 200 draws, cutting off the folder and its slash. With three
  // pictures at most, that many draws leave practically no chance of missing one that can be
  // drawn.
  auto draws = [&] {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
      ChooseRandomImage();
      seen.insert(form.ImageFileName.substr(dir.path().size() + 1));
    }
    return seen;
  };
  RandSeed = 1;
  RememberBrokenPicture(dir.file("b.bmp"));
  EXPECT_EQ(draws(), (std::set<std::string>{"a.bmp", "c.bmp"}));

  // The file grows from one byte to seven, so it differs in size even where two writes fall within
  // the same timestamp.
  write_file(dir.file("b.bmp"), "changed");
  EXPECT_EQ(draws(), (std::set<std::string>{"a.bmp", "b.bmp", "c.bmp"}));

  for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) RememberBrokenPicture(dir.file(name));
  // Replays the draw from the saved seed: with every picture broken, the choice must be the one
  // that a single Random(3) over the whole listing gives. The seed has to be put back before
  // Random is called, or the index would come from the next number.
  const std::uint32_t seed = RandSeed;
  ChooseRandomImage();
  const std::string drawn = form.ImageFileName;
  RandSeed = seed;
  ListImageFiles(dir.path());
  EXPECT_EQ(drawn, dir.path() + "/" + form.ImageFileList[static_cast<std::size_t>(Random(3))]);
  EXPECT_TRUE(sink.messages.empty());
}

// With the round on, the random choice shows every picture of the folder once before any
// again, passing over a known broken one; the folder of another rule begins another round.
TEST_F(Pictures, TheRoundShowsEachPictureOnce) {
  for (const char* name : {"a.bmp", "b.bmp", "c.bmp", "d.bmp", "e.bmp", "f.bmp", "g.bmp"}) write_file(dir.file(name), "x");
  form.RandomImage = true;
  form.ImageFolder = dir.path();
  form.view.round = true;
  RememberBrokenPicture(dir.file("d.bmp"));
  // Seven files less the broken one leave six, so each pass of six draws is exactly one round. The
  // set starts empty for each pass because a picture may show again once a new round has begun.
  for (int round = 0; round < 3; ++round) {
    std::set<std::string> seen;
    for (int i = 0; i < 6; ++i) {
      ChooseRandomImage();
      EXPECT_TRUE(seen.insert(form.ImageFileName).second) << form.ImageFileName << " twice in round " << round;
    }
    EXPECT_FALSE(seen.contains(dir.file("d.bmp")));
  }
  EXPECT_TRUE(sink.messages.empty());
}

TEST(Generator, PinnedSequence) {
  // Pins the generator, since any change to its arithmetic would change which pictures a given
  // seed draws. The step of Lcg in round_test.cpp accounts for the first value: 12345 * 134775813
  // + 1 modulo 2^32 is 1655067934, and ten times that divided by 2^32 is 3.85, cut to 3.
  RandSeed = 12345;
  std::vector<std::int32_t> draws;
  for (int i = 0; i < 6; ++i) draws.push_back(Random(10));
  EXPECT_EQ(draws, (std::vector<std::int32_t>{3, 2, 0, 5, 6, 3}));
}

TEST(Generator, RangeAndReach) {
  RandSeed = 0;
  for (int i = 0; i < 100; ++i) EXPECT_EQ(Random(1), 0);
  std::set<std::int32_t> seen;
  // The bound itself is never returned, and 1000 draws are ample for each of the seven values to
  // turn up.
  for (int i = 0; i < 1000; ++i) {
    const std::int32_t r = Random(7);
    ASSERT_TRUE(r >= 0 && r < 7) << r;
    seen.insert(r);
  }
  EXPECT_EQ(seen.size(), 7u);
}

TEST_F(Pictures, ExpandLongFileName) {
  mkdir(dir.file("Sub").c_str(), 0755);
  write_file(dir.file("Sub/Photo 1.JPG"), "x");
  // A relative path is completed from the working directory, which the system reports with links
  // resolved, so those results are compared with the canonical folder. The absolute cases keep the
  // path as given.
  const std::string real = std::filesystem::canonical(dir.path()).string();
  struct Case {
    std::string path, expected;
  } cases[] = {
      {"/", ""},
      {"", ""},
      {dir.file("missing/x.jpg"), dir.file("missing/x.jpg")},
      {dir.file("Sub/"), dir.file("Sub")},
      {dir.file("Sub/Photo 1.JPG"), dir.file("Sub/Photo 1.JPG")},
      {dir.file("Sub/photo?1.jpg"), dir.file("Sub/Photo 1.JPG")},  // the stored name comes back
  };
  for (const auto& c : cases) EXPECT_EQ(ExpandLongFileName(c.path), c.expected) << c.path;

  const std::string cwd = std::filesystem::current_path();
  ASSERT_EQ(chdir(real.c_str()), 0);
  EXPECT_EQ(ExpandLongFileName("Sub/Photo 1.JPG"), real + "/Sub/Photo 1.JPG");
  EXPECT_EQ(ExpandLongFileName("Sub"), real + "/Sub");
  // The working directory belongs to the whole process, so it is put back for the tests that
  // follow and before the temporary folder goes.
  ASSERT_EQ(chdir(cwd.c_str()), 0);
}

// Names Shift_JIS cannot write are listed, drawn and expanded like any other.
TEST_F(Pictures, NamesOutsideShiftJis) {
  const std::string folder = dir.file("josé 写真😀");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  // One name has a letter Shift_JIS lacks, one a byte that is not valid UTF-8, one a character
  // beyond the 16-bit range and one a control character.
  const std::set<std::string> pictures = {"café.jpg", "caf\xE9.bmp", "𠮷野家.JPG", "tab\t.jpg"};
  for (const std::string& name : pictures) write_file(folder + "/" + name, "x");
  write_file(folder + "/notes\xE9.txt", "x");
  const std::string sys_folder = platform::system_name(folder);

  ListImageFiles(sys_folder);
  std::set<std::string> listed;
  // Listed names are in the program's own form, so they are turned back into file system names
  // before comparing; this also shows that the conversion loses nothing.
  for (const std::string& name : form.ImageFileList) listed.insert(*platform::fs_name(name));
  EXPECT_EQ(listed, pictures);

  form.RandomImage = true;
  form.ImageFolder = sys_folder;
  std::set<std::string> drawn;
  // Stops as soon as all four pictures have been drawn; the limit of 200 only keeps a picture that
  // is never drawn from looping forever.
  for (int i = 0; i < 200 && drawn.size() < pictures.size(); ++i) {
    ChooseRandomImage();
    drawn.insert(*platform::fs_name(form.ImageFileName));
  }
  std::set<std::string> paths;
  for (const std::string& name : pictures) paths.insert(folder + "/" + name);
  EXPECT_EQ(drawn, paths);
  EXPECT_TRUE(sink.messages.empty());

  const struct {
    std::string path, expected;  // file system names
  } cases[] = {
      {dir.file("josé 写真😀/CAF*.JPG"), folder + "/café.jpg"},
      // "?" stands for one character, and each escaped byte is one
      {dir.file("josé 写真😀/CAF?.BMP"), folder + "/caf\xE9.bmp"},
      {dir.file("josé 写真😀/𠮷野家.JPG"), folder + "/𠮷野家.JPG"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::fs_name(ExpandLongFileName(platform::system_name(c.path))), c.expected) << c.path;

  const std::string cwd = std::filesystem::current_path();
  const std::string real = std::filesystem::canonical(folder).string();
  ASSERT_EQ(chdir(folder.c_str()), 0);
  EXPECT_EQ(platform::fs_name(ExpandLongFileName(platform::system_name("café.jpg"))), real + "/café.jpg");
  ASSERT_EQ(chdir(cwd.c_str()), 0);
}

// With subfolders on, the pictures of every subfolder by the same rule, each a path relative to
// the folder that the draw joins to it; off, the listing is the flat one.
TEST_F(Pictures, SubfoldersListRelativePathsThatJoinToTheFile) {
  const std::string odd = "josé 写真😀", odd_sub = odd + "/caf\xE9";  // outside Shift_JIS, and no UTF-8
  // Parents come before their children because mkdir makes one level at a time.
  for (const std::string& f : std::vector<std::string>{"s.jpg", "sub", "sub/deeper", ".hidden", odd, odd_sub})
    ASSERT_EQ(mkdir(dir.file(f).c_str(), 0755), 0) << f;
  for (const std::string& f :
       std::vector<std::string>{"x.JPG", "notes.txt", "s.jpg/in.bmp", "sub/deeper/y.bmp", "sub/deeper/p.png",
                                ".hidden/h.jpg", "sub/.h.jpg", odd + "/café.jpg", odd_sub + "/deep.jpg"})
    write_file(dir.file(f), "x");
  // A folder named like a picture is entered but not listed itself, while a hidden folder is not
  // entered and a hidden file in a visible subfolder is skipped.
  const std::set<std::string> flat = {"x.JPG"}, tree = {"x.JPG", "s.jpg/in.bmp", "sub/deeper/y.bmp", odd + "/café.jpg",
                                                        odd_sub + "/deep.jpg"};
  std::set<std::string> all_formats = tree;
  all_formats.insert("sub/deeper/p.png");
  const struct {
    bool subfolders, formats;
    const std::set<std::string>& expected;  // file system names
  } cases[] = {{false, false, flat}, {true, false, tree}, {true, true, all_formats}};

  form.RandomImage = true;
  form.ImageFolder = platform::system_name(dir.path());
  for (const auto& c : cases) {
    form.view.subfolders = c.subfolders;
    form.view.formats = c.formats;
    ListImageFiles(form.ImageFolder);
    std::set<std::string> listed;
    for (const std::string& name : form.ImageFileList) listed.insert(*platform::fs_name(name));
    EXPECT_EQ(listed, c.expected) << c.subfolders << c.formats;
    // The set above would hide a name listed twice, so the length of the list is checked too.
    EXPECT_EQ(form.ImageFileList.size(), c.expected.size());

    std::set<std::string> drawn;
    for (int i = 0; i < 300 && drawn.size() < c.expected.size(); ++i) {
      ChooseRandomImage();
      drawn.insert(*platform::fs_name(form.ImageFileName));
    }
    std::set<std::string> paths;
    // Joining each relative name to the folder must give the path of the real file, for example
    // "sub/deeper/y.bmp" below the test folder.
    for (const std::string& name : c.expected) paths.insert(dir.file(name));
    EXPECT_EQ(drawn, paths) << c.subfolders << c.formats;
  }
  EXPECT_TRUE(sink.messages.empty());
}
