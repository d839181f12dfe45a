// The settings file: an INI file beside the executable, in CP932, read once at start
// and written at the end. One profile call per value, no caching.
#include "core/unitCommon.h"

#include <string>

#include "settings/formMain.h"
#include "base/convert.h"
#include "base/cp932.h"
#include "base/error.h"
#include "platform/profile.h"
#include "platform/system.h"

namespace {

struct Key {
  const char* section;
  const char* key;
};

// The nineteen keys, in the order they are read and written.
constexpr Key kMemorialDate{"指定日", "指定日"};
constexpr Key kRealtimeWatch{"指定日", "監視"};
constexpr Key kFontName{"フォント", "フォント名"};
constexpr Key kFontSize{"フォント", "サイズ"};
constexpr Key kFontColor{"フォント", "カラー"};
constexpr Key kFontCharset{"フォント", "コード"};
constexpr Key kImageFolder{"画像", "フォルダ"};
constexpr Key kImageFileName{"画像", "ファイル名"};
constexpr Key kRandomImage{"画像", "指定"};
constexpr Key kAutoChange{"タイマー", "使用"};
constexpr Key kAutoChangeInterval{"タイマー", "間隔"};
constexpr Key kLabelPosition{"ラベル", "位置"};
constexpr Key kLabelText{"ラベル", "テキスト"};
constexpr Key kMessageText{"ラベル", "当日"};
constexpr Key kPastMessageText{"ラベル", "超過"};
constexpr Key kLabelLeft{"ラベル", "左"};
constexpr Key kLabelTop{"ラベル", "上"};
constexpr Key kWindowLeft{"ウィンドウ", "左"};
constexpr Key kWindowTop{"ウィンドウ", "上"};

class Reader {
 public:
  explicit Reader(std::string path) : path_(std::move(path)) {}
  std::string Text(const Key& k, std::string_view def) const {
    return platform::get_private_profile_string(base::sj(k.section), base::sj(k.key), def, path_);
  }
  std::int32_t Integer(const Key& k, std::int32_t def) const { return base::str_to_int_def(Text(k, ""), def); }
  bool Flag(const Key& k, bool def) const { return Integer(k, def ? 1 : 0) != 0; }

 private:
  std::string path_;
};

class Writer {
 public:
  explicit Writer(std::string path) : path_(std::move(path)) {}
  void Text(const Key& k, std::string_view value) const {
    if (!platform::write_private_profile_string(base::sj(k.section), base::sj(k.key), value, path_))
      throw base::Error(base::fill(base::sj("%s に書き込めません"), path_));
  }
  void Integer(const Key& k, std::int32_t v) const { Text(k, std::to_string(v)); }
  void Flag(const Key& k, bool v) const { Text(k, v ? "1" : "0"); }

 private:
  std::string path_;
};

// The executable's folder, without its final "/" unless it is the root.
std::string ExecutableFolder() {
  const std::string exe = platform::system().executable_path();
  const std::size_t slash = base::last_delimiter("/", exe);
  if (slash == std::string::npos) return {};
  return exe.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace

std::string GetIniFileName() {
  std::string path = platform::system().executable_path();
  if (const std::size_t at = base::extension_start(path); at != std::string::npos) path.resize(at);
  return path + ".INI";
}

void LoadSettings() {
  TMainForm& f = *MainForm;
  const Reader in(GetIniFileName());
  const char sep = platform::system().decimal_separator();

  const std::string date = in.Text(kMemorialDate, base::float_to_str(platform::now(), sep));
  f.MemorialDate.SetDate(base::str_to_float(date, sep));
  f.RealtimeWatch = in.Flag(kRealtimeWatch, false);

  TFont& font = f.FontOptionLabel.Font;
  font.SetName(in.Text(kFontName, TFont::DefaultName()));
  font.Size = in.Integer(kFontSize, 9);
  font.Color = in.Integer(kFontColor, static_cast<std::int32_t>(0x80000008));
  font.SetCharset(in.Integer(kFontCharset, 128));

  f.ImageFolder = in.Text(kImageFolder, ExecutableFolder());
  f.ImageFileName = in.Text(kImageFileName, "");
  f.RandomImage = in.Flag(kRandomImage, true);
  f.AutoChange = in.Flag(kAutoChange, false);
  f.AutoChangeInterval = in.Integer(kAutoChangeInterval, 30);
  f.LabelPosition = in.Integer(kLabelPosition, 1);
  f.LabelText = in.Text(kLabelText, base::sj("残り%d日"));
  f.MessageText = in.Text(kMessageText, base::sj("当日"));
  f.PastMessageText = in.Text(kPastMessageText, base::sj("%d日経過"));
  f.FontOptionLabel.Left = in.Integer(kLabelLeft, 0);
  f.FontOptionLabel.Top = in.Integer(kLabelTop, 0);
  f.Left = in.Integer(kWindowLeft, 0);
  f.Top = in.Integer(kWindowTop, 0);
}

void SaveSettings() {
  const TMainForm& f = *MainForm;
  const Writer out(GetIniFileName());
  const char sep = platform::system().decimal_separator();

  out.Text(kMemorialDate, base::float_to_str(f.MemorialDate.Date(), sep));
  out.Flag(kRealtimeWatch, f.RealtimeWatch);
  const TFont& font = f.FontOptionLabel.Font;
  out.Text(kFontName, font.Name());
  out.Integer(kFontSize, font.Size);
  out.Integer(kFontColor, font.Color);
  out.Integer(kFontCharset, font.Charset());
  out.Text(kImageFolder, f.ImageFolder);
  out.Text(kImageFileName, f.ImageFileName);
  out.Flag(kRandomImage, f.RandomImage);
  out.Flag(kAutoChange, f.AutoChange);
  out.Integer(kAutoChangeInterval, f.AutoChangeInterval);
  out.Integer(kLabelPosition, f.LabelPosition);
  out.Text(kLabelText, f.LabelText);
  out.Text(kMessageText, f.MessageText);
  out.Text(kPastMessageText, f.PastMessageText);
  out.Integer(kLabelLeft, f.FontOptionLabel.Left);
  out.Integer(kLabelTop, f.FontOptionLabel.Top);
  out.Integer(kWindowLeft, f.Left);
  out.Integer(kWindowTop, f.Top);
}
