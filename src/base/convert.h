// Integer syntax, the number rule and the general number format.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace base {

// Leading spaces, then [+|-]decimal digits (-2147483647..2147483647) or "$" and hex
// digits (a 32-bit pattern). Anything else, the empty text included, is no integer.
std::optional<std::int32_t> parse_integer(std::string_view s);

// Strict form: raises "'%s' は整数ではありません" for a text that is no integer.
std::int32_t str_to_int(std::string_view s);

// The settings file's rule: a leading "0x"/"0X" (in a text longer than two bytes)
// reads as "$"; a text that is no integer gives def.
std::int32_t str_to_int_def(std::string_view s, std::int32_t def);

// The number rule: [spaces][sign]digits[sep digits][(E|e)[sign]digits][spaces];
// raises "'%s' は浮動小数点数ではありません" on a broken text or an overflow.
double str_to_float(std::string_view s, char decimal_separator);

// General number format: at most 15 significant digits, trailing zeros dropped,
// fixed notation unless the value needs more than 15 integer digits or is below 1E-5.
std::string float_to_str(double v, char decimal_separator);

}  // namespace base
