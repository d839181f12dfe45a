// Formatting a text with one integer argument, the day count of the message.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace base {

// Formats a CP932 text with its single integer argument: "%%", specifiers
// %[index:][-][width][.precision]d|u|x (either case; "*" for width or precision takes an
// argument). A text ending inside a specifier stops there. Raises base::Error for a
// conversion letter other than d, u, x and for a specifier that finds no argument.
std::string format_count(std::string_view fmt, std::int32_t count);

// Widths above this are taken as this many columns, so a text such as "%99999999d"
// cannot ask for unbounded memory. Precisions need no bound: from 16 on they pad nothing.
inline constexpr std::int32_t kMaxFormatWidth = 4096;

}  // namespace base
