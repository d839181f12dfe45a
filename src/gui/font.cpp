#include "gui/font.h"

#include <fontconfig/fontconfig.h>

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>
#include <QStringList>
#include <cstdlib>
#include <system_error>

#include "gui/text.h"

namespace gui {

namespace {

// The face the text is drawn with: the named one when installed, else the first installed
// of its substitutes. A font naming a missing face carries its substitutes as fallbacks,
// and Qt then asks the system for the fallbacks of each script at once, which costs a
// start more than all the rest of its text.
QString drawn_family(const QString& name) {
  if (QFontDatabase::hasFamily(name)) return name;
  for (const QString& substitute : QFont::substitutes(name))
    if (QFontDatabase::hasFamily(substitute)) return substitute;
  return name;
}

}  // namespace

QFont to_qfont(const FontSettings& font) {
  QFont f(drawn_family(qstr(font.name)));
  // Points at 96 pixels per inch, rounded to the nearest pixel.
  const int pixels = static_cast<int>((std::abs(static_cast<std::int64_t>(font.size)) * 96 + 36) / 72);
  f.setPixelSize(std::max(1, std::min(pixels, 4096)));
  f.setBold(font.style & 1);
  f.setItalic(font.style & 2);
  f.setUnderline(font.style & 4);
  f.setStrikeOut(font.style & 8);
  return f;
}

QColor to_qcolor(std::int32_t color) {
  const auto c = static_cast<std::uint32_t>(color);
  if (c & 0x80000000u) {
    const QPalette pal = QApplication::palette();
    switch (c & 0xFF) {
      case 5:  // window
        return pal.color(QPalette::Base);
      case 13:  // highlight
        return pal.color(QPalette::Highlight);
      case 14:  // highlighted text
        return pal.color(QPalette::HighlightedText);
      case 15:  // button face
        return pal.color(QPalette::Button);
      case 18:  // button text
        return pal.color(QPalette::ButtonText);
      default:  // window text and the rest
        return pal.color(QPalette::WindowText);
    }
  }
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

void install_font_substitutions() {
  const QStringList gothic = {QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic"),
                              QStringLiteral("Noto Sans CJK JP"), QStringLiteral("VL PGothic")};
  const QStringList mincho = {QStringLiteral("IPAPMincho"), QStringLiteral("IPAMincho"),
                              QStringLiteral("Noto Serif CJK JP"), QStringLiteral("IPAPGothic")};
  for (const char* face : {"ＭＳ Ｐゴシック", "ＭＳ ゴシック", "MS PGothic", "MS Gothic", "MS UI Gothic", "メイリオ",
                           "Meiryo", "Meiryo UI", "游ゴシック", "Yu Gothic", "ＭＳ ＵＩ ゴシック"})
    QFont::insertSubstitutions(QString::fromUtf8(face), gothic);
  for (const char* face : {"ＭＳ Ｐ明朝", "ＭＳ 明朝", "MS PMincho", "MS Mincho", "游明朝", "Yu Mincho"})
    QFont::insertSubstitutions(QString::fromUtf8(face), mincho);
}

FontConfigPreload::FontConfigPreload() {
  try {
    // Qt's own call later finds the configuration loaded.
    thread_ = std::thread([] { FcInit(); });
  } catch (const std::system_error&) {
    // No thread: Qt loads the configuration itself when it first needs it.
  }
}

FontConfigPreload::~FontConfigPreload() { wait(); }

void FontConfigPreload::wait() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace gui
