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

}  // namespace gui
