#include "gui/text.h"

#include "base/cp932.h"
#include "platform/paths.h"

namespace gui {

QString qstr(std::string_view cp932) {
  const std::string utf8 = base::to_utf8_lossy(cp932);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string sjstr(const QString& s) {
  const QByteArray utf8 = s.toUtf8();
  if (auto whole = base::try_utf8_to_cp932(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size()))))
    return *whole;
  std::string out;
  for (const QChar* p = s.constBegin(); p != s.constEnd(); ++p) {
    qsizetype n = (p->isHighSurrogate() && p + 1 != s.constEnd()) ? 2 : 1;
    const QByteArray one = QString(p, n).toUtf8();
    auto c = base::try_utf8_to_cp932(std::string_view(one.constData(), static_cast<std::size_t>(one.size())));
    out += c ? *c : std::string("?");
    p += n - 1;
  }
  return out;
}

std::string file_name(const QString& s) {
  const QByteArray utf8 = s.toUtf8();
  if (auto name = platform::system_name(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size()))))
    return *name;
  std::string out = sjstr(s);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return out;
}

}  // namespace gui
