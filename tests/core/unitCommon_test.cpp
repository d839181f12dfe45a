#include "core/unitCommon.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "base/convert.h"
#include "base/cp932.h"
#include "base/error.h"
#include "core/warnings.h"
#include "settings/formMain.h"
#include "support/holder.h"
#include "support/test_support.h"

using base::sj;
using testing_support::read_file;
using testing_support::write_file;

namespace {

class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    sys.exe = dir.file("pomurika");
    // An executable's folder that cannot be written sends the settings here, never to the
    // real user's own.
    setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
  }
  void TearDown() override {
    config_home ? setenv("XDG_CONFIG_HOME", config_home->c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
  }

  std::string ini() const { return dir.file("pomurika.INI"); }
  // Writes a settings file from UTF-8 lines, ended by CRLF.
  void write_ini(std::initializer_list<std::string> lines) const {
    std::string s;
    for (const auto& l : lines) s += sj(l) + "\r\n";
    write_file(ini(), s);
  }

  testing_support::TempDir dir;
  testing_support::FakeSystem sys;
  std::optional<std::string> config_home =
      getenv("XDG_CONFIG_HOME") ? std::optional<std::string>(getenv("XDG_CONFIG_HOME")) : std::nullopt;
  TMainForm holder;
  testing_support::HolderScope uses_holder{holder};
};

std::string example_file(const std::string& folder, const std::string& date) {
  const char* lines[] = {"[指定日]",
                         "指定日=%DATE%",
                         "監視=0",
                         "[フォント]",
                         "フォント名=ＭＳ Ｐゴシック",
                         "サイズ=9",
                         "カラー=-2147483640",
                         "コード=128",
                         "[画像]",
                         "フォルダ=%FOLDER%",
                         "ファイル名=",
                         "指定=1",
                         "[タイマー]",
                         "使用=0",
                         "間隔=30",
                         "[ラベル]",
                         "位置=1",
                         "テキスト=残り%d日",
                         "当日=当日",
                         "超過=%d日経過",
                         "左=0",
                         "上=0",
                         "[ウィンドウ]",
                         "左=0",
                         "上=0"};
  std::string s;
  for (std::string l : lines) {
    if (auto p = l.find("%DATE%"); p != std::string::npos) l.replace(p, 6, date);
    if (auto p = l.find("%FOLDER%"); p != std::string::npos) l.replace(p, 8, folder);
    s += sj(l) + "\r\n";
  }
  return s;
}

}  // namespace

TEST_F(Settings, IniNameReplacesTheExtension) {
  struct Case {
    std::string exe, ini;
  } cases[] = {
      {"/opt/tools/pomurika", "/opt/tools/pomurika.INI"},
      {"/opt/tools/Viewer.exe", "/opt/tools/Viewer.INI"},
      {"/opt/v1.2/viewer", "/opt/v1.2/viewer.INI"},  // a dot of a folder is no extension
      {"/opt/a.b.c", "/opt/a.b.INI"},
  };
  for (const auto& c : cases) {
    sys.exe = c.exe;
    EXPECT_EQ(GetIniFileName(), c.ini);
  }
}

TEST_F(Settings, NoFileGivesDefaultsAndSavesTheExampleFile) {
  sys.time = {1999, 5, 1, 18, 30, 0, 0};
  LoadSettings();
  EXPECT_EQ(holder.MemorialDate.Date(), 36281);
  EXPECT_EQ(holder.FontOptionLabel.Font.Name(), sj("ＭＳ Ｐゴシック"));
  EXPECT_EQ(holder.FontOptionLabel.Font.Size, 9);
  EXPECT_EQ(holder.FontOptionLabel.Font.Color, static_cast<std::int32_t>(0x80000008));
  EXPECT_EQ(holder.FontOptionLabel.Font.Charset(), 128);
  EXPECT_EQ(holder.ImageFolder, dir.path());
  EXPECT_TRUE(holder.ImageFileName.empty());
  EXPECT_TRUE(holder.RandomImage);
  EXPECT_FALSE(holder.AutoChange);
  EXPECT_EQ(holder.AutoChangeInterval, 30);
  EXPECT_EQ(holder.LabelPosition, 1);
  EXPECT_EQ(holder.LabelText, sj("残り%d日"));
  EXPECT_EQ(holder.MessageText, sj("当日"));
  EXPECT_EQ(holder.PastMessageText, sj("%d日経過"));

  SaveSettings();
  EXPECT_EQ(read_file(ini()), example_file(dir.path(), "36281"));
}

TEST_F(Settings, ExecutableInTheRootGivesTheRootFolder) {
  sys.exe = "/pomurika-test-no-such-file";
  LoadSettings();
  EXPECT_EQ(holder.ImageFolder, "/");
}

TEST_F(Settings, UnusualValuesReadByTheirRulesAndWriteBackNormalised) {
  write_ini({"[指定日]",   "指定日=36281.75", "監視=2",    "[フォント]",  "フォント名=",  "サイズ=0x1C",  "カラー=$FF",
             "コード=384", "[画像]",          "フォルダ=", "ファイル名=", "指定=abc",     "[タイマー]",   "使用=  1",
             "間隔=12pt",  "[ラベル]",        "位置=7",    "左=-5",       "上=$FFFFFFFF", "[ウィンドウ]", "左=0x10"});
  LoadSettings();
  EXPECT_EQ(holder.MemorialDate.Date(), 36281);
  EXPECT_TRUE(holder.RealtimeWatch);
  EXPECT_EQ(holder.FontOptionLabel.Font.Name(), sj("ＭＳ Ｐゴシック"));
  EXPECT_EQ(holder.FontOptionLabel.Font.Size, 28);
  EXPECT_EQ(holder.FontOptionLabel.Font.Color, 255);
  EXPECT_EQ(holder.FontOptionLabel.Font.Charset(), 128);
  EXPECT_EQ(holder.ImageFolder, "");  // present but empty: not the executable's folder
  EXPECT_TRUE(holder.RandomImage);    // unreadable flag: its default
  EXPECT_TRUE(holder.AutoChange);
  EXPECT_EQ(holder.AutoChangeInterval, 30);
  EXPECT_EQ(holder.LabelPosition, 7);
  EXPECT_EQ(holder.FontOptionLabel.Left, -5);
  EXPECT_EQ(holder.FontOptionLabel.Top, -1);
  EXPECT_EQ(holder.Left, 16);

  SaveSettings();
  const std::string saved = read_file(ini());
  for (const char* line :
       {"指定日=36281\r\n", "監視=1\r\n", "サイズ=28\r\n", "コード=128\r\n", "位置=7\r\n", "間隔=30\r\n", "上=-1\r\n"})
    EXPECT_NE(saved.find(sj(line)), std::string::npos) << line;
}

TEST_F(Settings, LongValuesAreCutAndUnknownKeysSurvive) {
  const std::string face(40, 'F');
  const std::string text(2000, 'x');
  write_ini({"; kept comment", "[指定日]", "指定日=36281", "その他=keep me", "[フォント]", "フォント名=" + face,
             "[ラベル]", "テキスト=" + text, "[Unknown]", "a = b"});
  LoadSettings();
  EXPECT_EQ(holder.FontOptionLabel.Font.Name(), face.substr(0, 31));
  EXPECT_EQ(holder.LabelText, text.substr(0, 1023));
  SaveSettings();
  const std::string saved = read_file(ini());
  EXPECT_EQ(saved.rfind("; kept comment\r\n", 0), 0u);
  EXPECT_NE(saved.find(sj("その他=keep me\r\n")), std::string::npos);
  EXPECT_NE(saved.find("[Unknown]\r\na = b\r\n"), std::string::npos);
}

// The view settings live in a section of their own, written only once one of them is on;
// from then on every save keeps the section true, also when all are off again.
TEST_F(Settings, ViewSectionOnlyOnceSomethingIsOn) {
  sys.time = {1999, 5, 1, 18, 30, 0, 0};
  LoadSettings();
  EXPECT_FALSE(holder.view.any());
  SaveSettings();
  EXPECT_EQ(read_file(ini()), example_file(dir.path(), "36281"));

  holder.view.outline = true;
  SaveSettings();
  EXPECT_EQ(read_file(ini()),
            example_file(dir.path(), "36281") + sj("[表示]\r\n収める=0\r\n縁取り=1\r\nデスクトップ=0\r\n形式=0\r\n一巡=0\r\n"
                                                     "サブフォルダ=0\r\n撮影日=0\r\n固定=0\r\n"));

  holder.view = {};
  SaveSettings();
  LoadSettings();
  EXPECT_FALSE(holder.view.any());
  EXPECT_NE(read_file(ini()).find(sj("縁取り=0\r\n")), std::string::npos);

  struct Case {
    const char *fit, *outline, *desktop, *formats, *round, *subfolders, *date_taken, *locked, *opacity;
    ViewSettings read;
  } cases[] = {
      {"1", "0", "1", "0", "1", "0", "1", "1", "75", {true, false, true, false, true, false, true, true, 75}},
      // any integer other than 0 is on; an opacity the menu does not offer is the full one
      {"2", "-1", "0x0", "1", "0", "7", "0", "0", "60", {true, true, false, true, false, true, false, false, 100}},
      // unreadable gives off
      {"yes", "", " 1", "on", "x", "", "1", "y", "half", {false, false, true, false, false, false, true, false, 100}},
  };
  for (const Case& c : cases) {
    write_ini({"[指定日]", "指定日=36281", "[表示]", std::string("収める=") + c.fit, std::string("縁取り=") + c.outline,
               std::string("デスクトップ=") + c.desktop, std::string("形式=") + c.formats, std::string("一巡=") + c.round,
               std::string("サブフォルダ=") + c.subfolders, std::string("撮影日=") + c.date_taken,
               std::string("固定=") + c.locked, std::string("不透明度=") + c.opacity});
    LoadSettings();
    EXPECT_EQ(holder.view.fit, c.read.fit) << c.fit;
    EXPECT_EQ(holder.view.outline, c.read.outline) << c.outline;
    EXPECT_EQ(holder.view.desktop, c.read.desktop) << c.desktop;
    EXPECT_EQ(holder.view.formats, c.read.formats) << c.formats;
    EXPECT_EQ(holder.view.round, c.read.round) << c.round;
    EXPECT_EQ(holder.view.subfolders, c.read.subfolders) << c.subfolders;
    EXPECT_EQ(holder.view.date_taken, c.read.date_taken) << c.date_taken;
    EXPECT_EQ(holder.view.locked, c.read.locked) << c.locked;
    EXPECT_EQ(holder.view.opacity, c.read.opacity) << c.opacity;
  }

  // The opacity is written once it is other than 100, and then kept up to date.
  holder.view = {};
  holder.view.opacity = 50;
  SaveSettings();
  EXPECT_NE(read_file(ini()).find(sj("不透明度=50\r\n")), std::string::npos);
  holder.view.opacity = 100;
  SaveSettings();
  LoadSettings();
  EXPECT_EQ(holder.view.opacity, 100);
}

// A file written by hand in UTF-8 reads as what its bytes mean in CP932: its Japanese
// names match no key, so the defaults apply, and a save keeps every line of it.
TEST_F(Settings, AFileWrittenInUtf8LoadsWithDefaultsAndKeepsItsLines) {
  const std::string utf8 =
      "[指定日]\r\n指定日=36281\r\n[ラベル]\r\nテキスト=あと%d日 café 😀\r\n[Window]\r\nx=\xFF\xFE\r\n";
  write_file(ini(), utf8);
  sys.time = {2000, 1, 1, 18, 30, 0, 0};
  LoadSettings();
  EXPECT_EQ(holder.MemorialDate.Date(), 36526);
  EXPECT_EQ(holder.LabelText, sj("残り%d日"));
  SaveSettings();
  const std::string saved = read_file(ini());
  EXPECT_EQ(saved.rfind(utf8, 0), 0u);
  EXPECT_NE(saved.find(sj("テキスト=残り%d日")), std::string::npos);
}

TEST_F(Settings, AnUnreadableDateFailsBeforeTheOtherKeys) {
  struct Case {
    std::string value, message;
  } cases[] = {
      {"", sj("'' は浮動小数点数ではありません")},
      {"abc", sj("'abc' は浮動小数点数ではありません")},
      {"0", sj("この日付を設定するには ShowCheckbox ﾓｰﾄﾞになっている必要があります。")},
      {"0.9", sj("この日付を設定するには ShowCheckbox ﾓｰﾄﾞになっている必要があります。")},
  };
  for (const auto& c : cases) {
    write_ini({"[指定日]", "指定日=" + c.value, "監視=1"});
    const std::string before = read_file(ini());
    TMainForm fresh;
    testing_support::HolderScope uses_fresh(fresh);
    EXPECT_ERROR(LoadSettings(), c.message) << c.value;
    EXPECT_FALSE(fresh.RealtimeWatch);
    EXPECT_EQ(fresh.MemorialDate.Date(), TMemorialDate::kLayoutDate);
    EXPECT_EQ(read_file(ini()), before);
  }
}

TEST_F(Settings, DateUnderACommaSeparator) {
  sys.separator = ',';
  write_ini({"[指定日]", "指定日=36281.5"});
  EXPECT_THROW(LoadSettings(), base::Error);
  write_ini({"[指定日]", "指定日=36281"});
  LoadSettings();
  EXPECT_EQ(holder.MemorialDate.Date(), 36281);
}

TEST_F(Settings, AFailedWriteNamesTheFile) {
  // A folder where the file should be: no write can replace it, even as root.
  std::filesystem::create_directory(ini());
  EXPECT_ERROR(SaveSettings(), ini() + sj(" に書き込めません"));
}

TEST_F(Settings, TextsWithBlanksOrQuotesAtTheirEndsComeBackUnchanged) {
  struct Case {
    std::string TMainForm::*field;
    std::string value, line;
  } cases[] = {
      {&TMainForm::ImageFolder, "/home/u/pictures ", "フォルダ=\"/home/u/pictures \""},
      {&TMainForm::ImageFileName, "'photo.jpg'", "ファイル名=\"'photo.jpg'\""},
      {&TMainForm::LabelText, sj("  残り%d日  "), "テキスト=\"  残り%d日  \""},
      {&TMainForm::MessageText, sj("\"当日\""), "当日=\"\"当日\"\""},
      {&TMainForm::PastMessageText, sj("%d日 経過"), "超過=%d日 経過"},
  };
  for (const auto& c : cases) holder.*c.field = c.value;
  SaveSettings();
  const std::string saved = read_file(ini());
  TMainForm fresh;
  MainForm = &fresh;
  LoadSettings();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_NE(saved.find(sj(c.line) + "\r\n"), std::string::npos);
    EXPECT_EQ(fresh.*c.field, c.value);
  }
}

// Run from a shared folder such as /tmp, the settings file may be another user's link.
TEST_F(Settings, OnlyTrustedLinksAreReadAndWritten) {
  if (geteuid() != 0) GTEST_SKIP() << "making another user's link needs root";
  constexpr uid_t kFolderOwner = 65534, kStranger = 65533;
  const std::string shared = dir.file("shared");
  ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  ASSERT_EQ(chown(shared.c_str(), kFolderOwner, static_cast<gid_t>(-1)), 0);
  sys.exe = shared + "/pomurika";
  const std::string target = dir.file("target.INI");
  for (const uid_t owner : {geteuid(), kStranger}) {
    const bool mine = owner == geteuid();
    SCOPED_TRACE(mine ? "my link" : "a stranger's link");
    write_file(target, sj("[ウィンドウ]\r\n左=77\r\n"));
    unlink(GetIniFileName().c_str());
    ASSERT_EQ(symlink(target.c_str(), GetIniFileName().c_str()), 0);
    ASSERT_EQ(lchown(GetIniFileName().c_str(), owner, static_cast<gid_t>(-1)), 0);
    TMainForm fresh;
    MainForm = &fresh;
    LoadSettings();
    EXPECT_EQ(fresh.Left, mine ? 77 : 0);
    fresh.Left = 5;
    if (mine) {
      SaveSettings();
      EXPECT_NE(read_file(target).find(sj("左=5\r\n")), std::string::npos);
    } else {
      EXPECT_ERROR(SaveSettings(), GetIniFileName() + sj(" に書き込めません"));
      EXPECT_EQ(read_file(target), sj("[ウィンドウ]\r\n左=77\r\n"));
    }
    struct stat st {};
    ASSERT_EQ(lstat(GetIniFileName().c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
  }
}

// Beside the executable while its folder can be written; else in the user's own folder,
// started from a file beside the executable until the user's own file exists. A settings
// folder that another user could change is neither read nor written, and the user is told
// at the start only. Other users' files are made as root with chown.
TEST_F(Settings, LiveBesideTheExecutableOrElseInTheUsersFolder) {
  // The settings folder <XDG_CONFIG_HOME>/pomurika as found at the start. Each holds
  // pomurika.INI with 左=99: the user's file, another user's file or another user's link to
  // home/victim.txt (a file of the user's with 左=99).
  enum class Folder { kMissing, kMine, kMyLink, kTheirs, kGroupCanWrite, kAnyoneCanWrite, kLinkToTheirs };
  struct Case {
    const char* what;
    mode_t app_mode;     // the executable's folder
    bool file_beside;    // a read-only file with 左=77 beside the executable
    const char* config;  // XDG_CONFIG_HOME: "home/config" (missing), "file" (a file), "locked" (0555), nullptr (unset)
    const char* used;    // the file read and written
    bool saved;
    Folder folder = Folder::kMissing;
  } cases[] = {
      {"writable folder", 0777, false, "home/config", "app/pomurika.INI", true},
      {"read-only file in a writable folder", 0777, true, "home/config", "app/pomurika.INI", false},
      {"read-only folder", 0555, false, "home/config", "home/config/pomurika/pomurika.INI", true},
      {"read-only folder and file", 0555, true, "home/config", "home/config/pomurika/pomurika.INI", true},
      {"no XDG_CONFIG_HOME", 0555, false, nullptr, "home/.config/pomurika/pomurika.INI", true},
      {"relative XDG_CONFIG_HOME", 0555, false, "", "home/.config/pomurika/pomurika.INI", true},
      {"XDG_CONFIG_HOME is a file", 0555, false, "file", "file/pomurika/pomurika.INI", false},
      {"XDG_CONFIG_HOME cannot be written", 0555, true, "locked", "locked/pomurika/pomurika.INI", false},
      {"the user's folder", 0555, false, "home/config", "home/config/pomurika/pomurika.INI", true, Folder::kMine},
      {"the user's link to their folder", 0555, false, "home/config", "home/config/pomurika/pomurika.INI", true,
       Folder::kMyLink},
      {"another user's folder", 0555, true, "home/config", nullptr, false, Folder::kTheirs},
      {"the user's folder, the group can write", 0555, true, "home/config", nullptr, false, Folder::kGroupCanWrite},
      {"the user's folder, anyone can write", 0555, false, "home/config", nullptr, false, Folder::kAnyoneCanWrite},
      {"another user's link to their folder", 0555, true, "home/config", nullptr, false, Folder::kLinkToTheirs},
  };
  const std::string seed = sj("[ウィンドウ]\r\n左=77\r\n; kept\r\n");
  const std::string planted = sj("[ウィンドウ]\r\n左=99\r\n");
  const bool root = geteuid() == 0;
  const uid_t user = root ? 65534 : geteuid();  // who the child runs as
  constexpr uid_t kStranger = 65533;
  constexpr auto kSameGroup = static_cast<gid_t>(-1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool mine = c.folder == Folder::kMissing || c.folder == Folder::kMine || c.folder == Folder::kMyLink;
    if (!mine && !root) continue;  // other users' files need root
    testing_support::TempDir root_dir;
    chmod(root_dir.path().c_str(), 0711);  // reached by nobody
    const auto at = [&](const std::string& name) { return root_dir.file(name); };
    mkdir(at("app").c_str(), 0700);
    if (c.file_beside) write_file(at("app/pomurika.INI"), seed), chmod(at("app/pomurika.INI").c_str(), 0444);
    chmod(at("app").c_str(), c.app_mode);
    mkdir(at("home").c_str(), 0777);
    chmod(at("home").c_str(), 0777);
    write_file(at("file"), "");
    mkdir(at("locked").c_str(), 0555);
    sys.exe = at("app/pomurika");

    // The settings folder, and what waits in it.
    const std::string folder = at("home/config/pomurika"), victim = at("home/victim.txt");
    write_file(victim, planted);
    ASSERT_EQ(chown(victim.c_str(), user, kSameGroup), 0);
    // A folder of owner's with mode, holding pomurika.INI: a file of file_owner's, or
    // with link_owner a link of theirs to the victim.
    const auto make_folder = [&](const std::string& path, uid_t owner, mode_t mode, uid_t file_owner, bool link) {
      const std::string ini = path + "/pomurika.INI";
      ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
      if (link) {
        ASSERT_EQ(symlink(victim.c_str(), ini.c_str()), 0);
      } else {
        write_file(ini, planted);
      }
      ASSERT_EQ(lchown(ini.c_str(), file_owner, kSameGroup), 0);
      ASSERT_EQ(chown(path.c_str(), owner, kSameGroup), 0);
      ASSERT_EQ(chmod(path.c_str(), mode), 0);
    };
    // The settings folder as a link of owner's to target.
    const auto link_folder = [&](const std::string& target, uid_t owner) {
      ASSERT_EQ(symlink(target.c_str(), folder.c_str()), 0);
      ASSERT_EQ(lchown(folder.c_str(), owner, kSameGroup), 0);
    };
    if (c.folder != Folder::kMissing) {
      ASSERT_EQ(mkdir(at("home/config").c_str(), 0755), 0);
    }
    switch (c.folder) {
      case Folder::kMissing:
        break;
      case Folder::kMine:
        make_folder(folder, user, 0700, user, false);
        break;
      case Folder::kMyLink:
        make_folder(at("home/mine"), user, 0700, user, false);
        link_folder(at("home/mine"), user);
        break;
      case Folder::kTheirs:
        make_folder(folder, kStranger, 0755, kStranger, true);
        break;
      case Folder::kGroupCanWrite:
        make_folder(folder, user, 0770, kStranger, false);
        break;
      case Folder::kAnyoneCanWrite:
        make_folder(folder, user, 0777, kStranger, false);
        break;
      case Folder::kLinkToTheirs:
        make_folder(at("home/theirs"), kStranger, 0755, kStranger, true);
        link_folder(at("home/theirs"), kStranger);
        break;
    }

    // Started, moved to 5, ended, started again; then what the starts warned.
    const std::optional<std::string> said = testing_support::in_child_as_nobody([&] {
      setenv("HOME", at("home").c_str(), 1);
      if (c.config == nullptr)
        unsetenv("XDG_CONFIG_HOME");
      else
        setenv("XDG_CONFIG_HOME", *c.config ? at(c.config).c_str() : "config", 1);
      testing_support::RecordingWarnings warnings;
      SetWarningSink(&warnings);
      TMainForm first, again;
      MainForm = &first;
      LoadSettings();
      std::string report = std::to_string(first.Left) + ";";
      first.Left = 5;
      try {
        SaveSettings();
      } catch (const base::Error& e) {
        report += e.message();
      }
      MainForm = &again;
      LoadSettings();
      report += ";" + std::to_string(again.Left);
      for (const std::string& warning : warnings.messages) report += ";" + warning;
      return report;
    });
    ASSERT_TRUE(said.has_value());
    const bool refused = !mine;
    const int started = c.folder == Folder::kMine || c.folder == Folder::kMyLink ? 99 : c.file_beside ? 77 : 0;
    std::string expected =
        c.saved   ? std::to_string(started) + ";;5"
        : refused ? std::to_string(started) + ";;" + std::to_string(started)
                  : std::to_string(started) + ";" + at(c.used) + sj(" に書き込めません;") + std::to_string(started);
    if (refused) {
      // Told at each start, never at the save.
      const std::string warning =
          ";" + base::fill(sj("ﾌｫﾙﾀﾞ %s は他のﾕｰｻﾞｰも変更できるため、設定を読み込まず、保存もしません。"), folder);
      expected += warning + warning;
    }
    EXPECT_EQ(*said, expected);
    EXPECT_EQ(read_file(victim), planted);
    if (c.file_beside) {
      EXPECT_EQ(read_file(at("app/pomurika.INI")), seed);
    }
    if (c.saved && c.app_mode == 0555) {
      // The user's folder is made closed to others; the starting point's other lines stay.
      EXPECT_EQ(read_file(at(c.used)).find("; kept\r\n") != std::string::npos, c.file_beside);
      struct stat st {};
      ASSERT_EQ(stat(at(c.used).substr(0, at(c.used).rfind('/')).c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
  }
}

// A settings folder that others can change only since the start (made so meanwhile) is not
// written either; the user was not told at the start, so the save fails and says so.
TEST_F(Settings, AFolderRefusedSinceTheStartFailsTheSave) {
  chmod(dir.path().c_str(), 0711);
  mkdir(dir.file("config").c_str(), 0777);
  chmod(dir.file("config").c_str(), 0777);
  testing_support::TempDir app;
  chmod(app.path().c_str(), 0555);
  sys.exe = app.file("pomurika");
  const std::string folder = dir.file("config/pomurika");
  const std::optional<std::string> said = testing_support::in_child_as_nobody([&] {
    setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
    testing_support::RecordingWarnings warnings;
    SetWarningSink(&warnings);
    LoadSettings();
    std::string report = std::to_string(warnings.messages.size()) + ";";
    if (mkdir(folder.c_str(), 0700) != 0 || chmod(folder.c_str(), 0777) != 0) return report + "not made";
    try {
      SaveSettings();
    } catch (const SaveSettingsError& e) {
      report += e.message() + ";" + std::to_string(e.cause().value());
    }
    return report + ";" + std::to_string(warnings.messages.size());
  });
  EXPECT_EQ(said, "0;" + folder + sj("/pomurika.INI に書き込めません;") + std::to_string(EPERM) + ";0");
  EXPECT_FALSE(std::filesystem::exists(folder + "/pomurika.INI"));
}

// Installed as <prefix>/bin, the sample pictures are in <prefix>/share/pomurika.
TEST_F(Settings, AnInstallThatCannotBeWrittenShowsItsSharedPictures) {
  chmod(dir.path().c_str(), 0711);
  for (const bool shared : {true, false}) {
    testing_support::TempDir prefix;
    chmod(prefix.path().c_str(), 0755);
    mkdir(prefix.file("bin").c_str(), 0555);
    if (shared) std::filesystem::create_directories(prefix.file("share/pomurika"));
    sys.exe = prefix.file("bin/pomurika");
    const std::optional<std::string> folder = testing_support::in_child_as_nobody([] {
      LoadSettings();
      return MainForm->ImageFolder;
    });
    EXPECT_EQ(folder, prefix.file(shared ? "share/pomurika" : "bin"));
  }
}

TEST(MemorialDate, DateRule) {
  TMemorialDate d;
  EXPECT_EQ(d.Date(), 36203);
  d.SetDate(36281.75);
  EXPECT_EQ(d.Date(), 36281);
  d.SetDate(36281.2);
  EXPECT_EQ(d.Date(), 36281);
  d.SetDate(-5.5);
  EXPECT_EQ(d.Date(), -5);
  for (double zero : {0.0, 0.5, -0.99}) {
    EXPECT_THROW(d.SetDate(zero), base::Error);
    EXPECT_EQ(d.Date(), -5);
  }
  d.SetDate(2958466);  // past 9999-12-31: refused silently
  EXPECT_EQ(d.Date(), -5);
  d.SetDate(2958465);
  EXPECT_EQ(d.Date(), 2958465);
}

TEST(MessageFont, NameAndCharsetRules) {
  TFont f;
  f.SetName("");
  EXPECT_EQ(f.Name(), sj("ＭＳ Ｐゴシック"));
  f.SetName(std::string(40, 'a'));
  EXPECT_EQ(f.Name().size(), 31u);
  f.SetCharset(384);
  EXPECT_EQ(f.Charset(), 128);
}
