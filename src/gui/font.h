// The message font: from the settings' face, size, colour and style to Qt's font.
#pragma once

#include <QColor>
#include <QFont>
#include <cstdint>
#include <string>
#include <thread>

namespace gui {

struct FontSettings {
  std::string name;  // CP932 face name as stored
  std::int32_t size = 9;
  std::int32_t color = static_cast<std::int32_t>(0x80000008);
  std::uint8_t style = 0;  // bold 1, italic 2, underline 4, strike-out 8
};

QFont to_qfont(const FontSettings& font);
// The face text named name is drawn with: the named one when installed, else the first
// installed of its substitutes, else name itself.
QString drawn_family(const QString& name);
// An explicit 0x00BBGGRR colour, or 0x80000000 plus a system colour index.
QColor to_qcolor(std::int32_t color);

// Maps the common Japanese Windows face names to an installed Japanese font, Noto CJK
// (which has a bold face) before IPA; the stored face name itself never changes.
void install_font_substitutions();

// Reads the system's font configuration on a thread of its own while the start goes on:
// the first text drawn needs it, and nothing else of a start takes as long. Start it
// before the Qt application, so the two overlap; wait for it before anything draws text
// (the destructor waits too).
class FontConfigPreload {
 public:
  FontConfigPreload();
  ~FontConfigPreload();
  FontConfigPreload(const FontConfigPreload&) = delete;
  FontConfigPreload& operator=(const FontConfigPreload&) = delete;
  void wait();

 private:
  std::thread thread_;
};

}  // namespace gui
