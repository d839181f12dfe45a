// TMainForm: the settings holder. Never shown; its fields are every live setting.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "base/date.h"

// Bits of TFont::Style; the style is never stored in the settings file.
enum TFontStyle : std::uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

// The message font, as the settings file and the options dialog see it.
class TFont {
 public:
  const std::string& Name() const { return name_; }
  // An empty name keeps the current one; a longer one keeps its first 31 bytes.
  void SetName(std::string_view name);
  std::int32_t Size = 9;                                       // points
  std::int32_t Color = static_cast<std::int32_t>(0x80000008);  // window-text colour
  std::uint8_t Charset() const { return charset_; }
  // A wider value keeps its low 8 bits.
  void SetCharset(std::int32_t charset) { charset_ = static_cast<std::uint8_t>(charset & 0xFF); }
  std::uint8_t Style = 0;

 private:
  std::string name_ = DefaultName();
  std::uint8_t charset_ = 128;

 public:
  static std::string DefaultName();  // "ＭＳ Ｐゴシック"
};

// FontOptionLabel: holds the message font and the message position.
struct TFontOptionLabel {
  TFont Font;
  std::int32_t Left = 0;
  std::int32_t Top = 0;
};

// MemorialDate: a whole day, set by the date rule.
class TMemorialDate {
 public:
  base::TDateTime Date() const { return date_; }
  // Takes the whole day of v. The same day changes nothing; day 0 raises
  // "この日付を設定するには ShowCheckbox ﾓｰﾄﾞになっている必要があります。"; a day outside
  // 1601-01-01 .. 9999-12-31 is refused silently.
  void SetDate(base::TDateTime v);

  static constexpr base::TDateTime kLayoutDate = 36203;  // 12 February 1999
  static constexpr double kFirstDay = -109205;           // 1601-01-01
  static constexpr double kLastDay = 2958465;            // 9999-12-31

 private:
  base::TDateTime date_ = kLayoutDate;
};

// What the program adds to the picture window's manners; everything off unless the user
// turns it on, so that a settings file that never had these stays as it was.
// The opacities the view menu offers, in percent; any other stored value reads as 100.
inline constexpr int kViewOpacities[] = {100, 90, 75, 50};
inline int ViewOpacity(int percent) {
  return std::ranges::find(kViewOpacities, percent) != std::end(kViewOpacities) ? percent : 100;
}

struct ViewSettings {
  bool fit = false;      // shrink a picture larger than the screen's work area to fit it
  bool outline = false;  // draw the message with a halo in a contrasting colour
  bool desktop = false;  // keep the window on the desktop, below other windows
  bool formats = false;  // take every picture format we decode, not only JPEG and BMP
  bool round = false;       // the random choice shows every picture once before any repeats
  bool subfolders = false;  // the folder's pictures include those of its subfolders
  bool date_taken = false;  // show the day a photo was taken in the picture's corner
  bool locked = false;      // dragging the picture or the message moves nothing
  int opacity = 100;        // the window's opacity in percent: 100, 90, 75 or 50
  bool any() const {
    return fit || outline || desktop || formats || round || subfolders || date_taken || locked || opacity != 100;
  }
};

class TMainForm {
 public:
  // In the order the form declares them.
  std::vector<std::string> ImageFileList;
  std::string ImageFolder;
  std::string ImageFileName;
  std::string LabelText;
  TMemorialDate MemorialDate;
  TFontOptionLabel FontOptionLabel;
  std::string MessageText;
  std::string PastMessageText;
  std::int32_t LabelPosition = 0;
  bool RandomImage = false;
  bool RealtimeWatch = false;
  bool AutoChange = false;
  std::int32_t AutoChangeInterval = 0;
  // The holder's own position: where the picture window stands on the screen.
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  ViewSettings view;
};

extern TMainForm* MainForm;
