#include "gui/text.h"

#include "base/cp932.h"

namespace gui {

QString qstr(std::string_view cp932) {
  const std::u16string text = base::cp932_to_utf16(cp932);
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

std::string sjstr(const QString& s) {
  return base::utf16_to_cp932(
      std::u16string_view(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<std::size_t>(s.size())));
}

// Qt reads local names as UTF-8 (QFile::decodeName); a name shown by qstr comes back
// with its undecodable bytes, so the inverse of both is sjstr.
std::string file_name(const QString& s) { return sjstr(s); }

}  // namespace gui
