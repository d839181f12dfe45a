// ASCII character classes for the parsers of base/; the locale never changes them.
#pragma once

namespace base {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace base
