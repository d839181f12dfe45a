#include "gui/font.h"

#include <fontconfig/fontconfig.h>

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>
#include <QStringList>
#include <cstdlib>
#include <initializer_list>
#include <system_error>

#include "gui/text.h"

namespace gui {

namespace {

// An installed family as the font database spells it (substitutes come back in lower case,
// which the font dialog's list does not match); empty when it is not installed.
QString installed_family(const QString& name) {
  if (!QFontDatabase::hasFamily(name)) return {};
  for (const QString& family : QFontDatabase::families())
    if (family.compare(name, Qt::CaseInsensitive) == 0) return family;
  return name;
}

}  // namespace

// A font naming a missing face carries its substitutes as fallbacks, and Qt then asks the
// system for the fallbacks of each script at once, which costs a start more than all the
// rest of its text: the installed face is named instead.
QString drawn_family(const QString& name) {
  if (QString family = installed_family(name); !family.isEmpty()) return family;
  for (const QString& substitute : QFont::substitutes(name))
    if (QString family = installed_family(substitute); !family.isEmpty()) return family;
  return name;
}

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
  // Noto CJK first: IPA has a single weight, so bold could be neither chosen nor drawn.
  // Then IPA of the same pitch, then the other pitch; a Mincho face falls back on a Gothic
  // one rather than on a face without Japanese.
  const auto list = [](std::initializer_list<const char*> faces) {
    QStringList out;
    for (const char* face : faces) out << QString::fromUtf8(face);
    return out;
  };
  const QStringList gothic = list({"Noto Sans CJK JP", "IPAPGothic", "IPAGothic", "VL PGothic"});
  const QStringList fixed_gothic = list({"Noto Sans Mono CJK JP", "IPAGothic", "IPAPGothic", "VL Gothic"});
  const QStringList mincho = list({"Noto Serif CJK JP", "IPAPMincho", "IPAMincho"}) + gothic;
  const QStringList fixed_mincho = list({"Noto Serif CJK JP", "IPAMincho", "IPAPMincho"}) + fixed_gothic;
  const struct {
    std::initializer_list<const char*> faces;
    const QStringList& substitutes;
  } table[] = {
      {{"ＭＳ Ｐゴシック", "MS PGothic", "ＭＳ ＵＩ ゴシック", "MS UI Gothic", "メイリオ", "Meiryo", "Meiryo UI",
        "游ゴシック", "Yu Gothic"},
       gothic},
      {{"ＭＳ ゴシック", "MS Gothic"}, fixed_gothic},
      {{"ＭＳ Ｐ明朝", "MS PMincho", "游明朝", "Yu Mincho"}, mincho},
      {{"ＭＳ 明朝", "MS Mincho"}, fixed_mincho},
  };
  for (const auto& row : table)
    for (const char* face : row.faces) QFont::insertSubstitutions(QString::fromUtf8(face), row.substitutes);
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
