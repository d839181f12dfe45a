// The edge between the system's CP932 text and Qt's strings. The three conversions lose
// nothing: sjstr(qstr(t)) gives t back for every CP932 text t, and qstr(sjstr(s)) gives s
// back for every string s the user can type or Qt can give.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace gui {

// For showing a CP932 text as the user knows it: escaped bytes (base/cp932.h) read as
// UTF-8; a byte that is no UTF-8 shows as the lone surrogate U+DC00+byte; bytes that are no
// CP932 character as U+FFFD.
QString qstr(std::string_view cp932);

// Back to CP932: characters without a CP932 form go as their UTF-8 bytes escaped, the
// surrogates U+DC80..U+DCFF as the byte they stand for. Nothing becomes "?".
std::string sjstr(const QString& s);

// A file name from the desktop (command line, drop, file dialog) as the system names it.
std::string file_name(const QString& s);

}  // namespace gui
