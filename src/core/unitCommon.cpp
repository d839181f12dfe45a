// The settings file: an INI file beside the executable, in CP932, read once at start
// and written at the end, each time as a whole.
#include "core/unitCommon.h"

#include <algorithm>
#include <string>
#include <system_error>

#include "base/convert.h"
#include "base/cp932.h"
#include "base/error.h"
#include "core/warnings.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/system.h"
#include "settings/formMain.h"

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
// The view settings, in a section of their own that is written only once one of them is on.
constexpr Key kViewFit{"表示", "収める"};
constexpr Key kViewOutline{"表示", "縁取り"};
constexpr Key kViewDesktop{"表示", "デスクトップ"};
constexpr Key kViewFormats{"表示", "形式"};
constexpr Key kViewRound{"表示", "一巡"};
constexpr Key kViewSubfolders{"表示", "サブフォルダ"};
constexpr Key kViewDateTaken{"表示", "撮影日"};
constexpr Key kViewLocked{"表示", "固定"};
// Written only when it is not the full 100.
constexpr Key kViewOpacity{"表示", "不透明度"};
constexpr Key kViewKeys[] = {kViewFit,        kViewOutline,   kViewDesktop, kViewFormats, kViewRound,
                             kViewSubfolders, kViewDateTaken, kViewLocked,  kViewOpacity};

[[noreturn]] void CannotWrite(const std::string& path, std::error_code cause) {
  throw SaveSettingsError(base::fill(base::sj("%s に書き込めません"), path), cause);
}

// The refused settings folder the start warned about: the save passes it by without telling
// the user again.
std::string refusal_told;

// The settings file read once: each key by the profile rules. Of a refused settings folder
// nothing is read; the file beside the executable is the starting point still.
class Reader {
 public:
  explicit Reader(const SettingsLocation& at)
      : profile_(at.refused.empty() ? at.file : at.seed, at.refused.empty() ? at.seed : std::string()) {}
  std::string Text(const Key& k, std::string_view def) const {
    return profile_.get(base::sj(k.section), base::sj(k.key), def);
  }
  std::int32_t Integer(const Key& k, std::int32_t def) const { return base::str_to_int_def(Text(k, ""), def); }
  bool Flag(const Key& k, bool def) const { return Integer(k, def ? 1 : 0) != 0; }

 private:
  platform::Profile profile_;
};

// The settings file as it stands at the save, keys set one by one and written once, so
// that a kill leaves the old file or the new one and never a mix.
class Writer {
 public:
  explicit Writer(const SettingsLocation& at)
      : path_(at.file), profile_(at.file, at.seed), in_own_folder_(!at.seed.empty()) {}
  // Blanks or quotes at a text's ends would be stripped by the next read: quoted.
  void Text(const Key& k, std::string_view value) {
    profile_.set(base::sj(k.section), base::sj(k.key), platform::quote_if_needed(value));
  }
  void Integer(const Key& k, std::int32_t v) { Text(k, std::to_string(v)); }
  void Flag(const Key& k, bool v) { Text(k, v ? "1" : "0"); }
  bool Has(const Key& k) const { return profile_.has(base::sj(k.section), base::sj(k.key)); }
  void Save() {
    std::error_code cause;
    if (in_own_folder_) {
      // The user's settings folder is made at the first save; a missing one fails it below.
      // Another user may have made it first, since the start or just now.
      const std::string folder = path_.substr(0, base::last_delimiter("/", path_));
      cause = platform::make_folders(folder);
      if (!cause && !platform::settings_folder_is_safe(folder))
        cause = std::make_error_code(std::errc::operation_not_permitted);
    }
    if (!cause) cause = profile_.save();
    if (cause) CannotWrite(path_, cause);
  }

 private:
  std::string path_;
  platform::Profile profile_;
  bool in_own_folder_;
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

SettingsLocation FindSettingsLocation() {
  const std::string beside = GetIniFileName();
  const std::string folder = ExecutableFolder();
  const std::string own = platform::user_config_folder();
  // Nowhere else to go: the save tells the user it failed.
  if (folder.empty() || own.empty() || platform::folder_is_writable(folder)) return {beside, {}, folder, {}};
  // An install such as /usr/bin with its pictures in /usr/share/pomurika.
  const std::size_t up = base::last_delimiter("/", folder);
  std::string pictures = (up == std::string::npos || up == 0 ? std::string() : folder.substr(0, up));
  pictures.append("/share/pomurika");
  if (!platform::is_folder(pictures)) pictures = folder;
  return {own + beside.substr(base::last_delimiter("/", beside)), beside, pictures,
          platform::settings_folder_is_safe(own) ? std::string() : own};
}

void LoadSettings() {
  TMainForm& f = *MainForm;
  const SettingsLocation at = FindSettingsLocation();
  if (!at.refused.empty()) {
    ShowWarning(
        base::fill(base::sj("ﾌｫﾙﾀﾞ %s は他のﾕｰｻﾞｰも変更できるため、設定を読み込まず、保存もしません。"), at.refused));
    refusal_told = at.refused;
  }
  const Reader in(at);
  const char sep = platform::system().decimal_separator();

  const std::string date = in.Text(kMemorialDate, base::float_to_str(platform::now(), sep));
  f.MemorialDate.SetDate(base::str_to_float(date, sep));
  f.RealtimeWatch = in.Flag(kRealtimeWatch, false);

  TFont& font = f.FontOptionLabel.Font;
  font.SetName(in.Text(kFontName, TFont::DefaultName()));
  font.Size = in.Integer(kFontSize, 9);
  font.Color = in.Integer(kFontColor, static_cast<std::int32_t>(0x80000008));
  font.SetCharset(in.Integer(kFontCharset, 128));

  f.ImageFolder = in.Text(kImageFolder, at.picture_folder);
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

  f.view.fit = in.Flag(kViewFit, false);
  f.view.outline = in.Flag(kViewOutline, false);
  f.view.desktop = in.Flag(kViewDesktop, false);
  f.view.formats = in.Flag(kViewFormats, false);
  f.view.round = in.Flag(kViewRound, false);
  f.view.subfolders = in.Flag(kViewSubfolders, false);
  f.view.date_taken = in.Flag(kViewDateTaken, false);
  f.view.locked = in.Flag(kViewLocked, false);
  f.view.opacity = ViewOpacity(in.Integer(kViewOpacity, 100));
}

void SaveSettings() {
  const TMainForm& f = *MainForm;
  const SettingsLocation at = FindSettingsLocation();
  if (!at.refused.empty()) {
    // The user heard at the start that nothing is kept this time; a folder refused only
    // since then is the save's failure to report.
    if (at.refused == refusal_told) return;
    CannotWrite(at.file, std::make_error_code(std::errc::operation_not_permitted));
  }
  Writer out(at);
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
  // Written once something is on, and kept up to date from then on: a "0" replaces a "1".
  if (f.view.any() || std::ranges::any_of(kViewKeys, [&out](const Key& k) { return out.Has(k); })) {
    out.Flag(kViewFit, f.view.fit);
    out.Flag(kViewOutline, f.view.outline);
    out.Flag(kViewDesktop, f.view.desktop);
    out.Flag(kViewFormats, f.view.formats);
    out.Flag(kViewRound, f.view.round);
    out.Flag(kViewSubfolders, f.view.subfolders);
    out.Flag(kViewDateTaken, f.view.date_taken);
    out.Flag(kViewLocked, f.view.locked);
    if (f.view.opacity != 100 || out.Has(kViewOpacity)) out.Integer(kViewOpacity, f.view.opacity);
  }
  out.Save();
}
