// The edge between the system's CP932 text and Qt's strings.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace gui {

// For showing a CP932 text; bytes that are no character show as U+FFFD.
QString qstr(std::string_view cp932);

// Back to CP932; nullopt-free: characters without a CP932 form become "?".
std::string sjstr(const QString& s);

// A file name from the desktop (command line, drop) as the system names it. A name the
// system cannot name (no CP932 form, control characters) keeps "?" in those places, so
// it names no file and is reported as one that cannot be opened.
std::string file_name(const QString& s);

}  // namespace gui
