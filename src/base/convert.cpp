/*
 * Turns text into numbers and back by rules of its own, whatever locale the process runs in.
 * Integer syntax is judged in parse_integer alone; str_to_int and str_to_int_def only add an
 * exception or a default. str_to_float checks the text while copying it into C notation for
 * strtod_l, and float_to_str lays out digits and exponent taken from snprintf.
 */
#include "base/convert.h"

#include <locale.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/ascii.h"
#include "base/cp932.h"
#include "base/error.h"

namespace base {

namespace {

int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Made on the first call and kept for the life of the process.
locale_t c_locale() {
  static locale_t loc = newlocale(LC_ALL_MASK, "C", nullptr);
  return loc;
}

}  // namespace

std::optional<std::int32_t> parse_integer(std::string_view s) {
  std::size_t p = 0;
  while (p < s.size() && s[p] == ' ') ++p;
  if (p < s.size() && s[p] == '$') {
    ++p;
    if (p == s.size()) return std::nullopt;
    std::uint64_t v = 0;
    for (; p < s.size(); ++p) {
      int h = hex_value(s[p]);
      if (h < 0) return std::nullopt;
      v = v * 16 + static_cast<unsigned>(h);
      // Testing after each digit keeps v far from overflowing 64 bits, however long the text or
      // its leading zeros.
      if (v > 0xFFFFFFFFull) return std::nullopt;
    }
    // The bits are kept, not the value: "$FFFFFFFF" gives -1.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
  }
  bool negative = false;
  if (p < s.size() && (s[p] == '+' || s[p] == '-')) negative = s[p++] == '-';
  if (p == s.size()) return std::nullopt;
  std::int64_t v = 0;
  for (; p < s.size(); ++p) {
    if (!is_digit(s[p])) return std::nullopt;
    v = v * 10 + (s[p] - '0');
    // The magnitude is tested before the sign is applied, so "-2147483648" is refused as well.
    if (v > 2147483647) return std::nullopt;
  }
  return static_cast<std::int32_t>(negative ? -v : v);
}

std::int32_t str_to_int(std::string_view s) {
  if (auto v = parse_integer(s)) return *v;
  throw Error(fill(sj("'%s' は整数ではありません"), s));
}

std::int32_t str_to_int_def(std::string_view s, std::int32_t def) {
  std::string text(s);
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.replace(0, 2, "$");
  return parse_integer(text).value_or(def);
}

double str_to_float(std::string_view s, char decimal_separator) {
  auto fail = [&]() -> double { throw Error(fill(sj("'%s' は浮動小数点数ではありません"), s)); };
  std::string normal;  // the same number in the C locale's notation
  std::size_t p = 0;
  while (p < s.size() && s[p] == ' ') ++p;
  if (p < s.size() && (s[p] == '+' || s[p] == '-')) normal += s[p++];
  bool mantissa = false;
  while (p < s.size() && is_digit(s[p])) {
    normal += s[p++];
    mantissa = true;
  }
  if (p < s.size() && s[p] == decimal_separator) {
    ++p;
    mantissa = true;
    normal += '.';
    while (p < s.size() && is_digit(s[p])) normal += s[p++];
  }
  if (!mantissa) return fail();
  // A bare separator counts as zero: "-." becomes "-.0", while "5." has its digit and stays.
  if (normal.back() == '.' && (normal.size() == 1 || !is_digit(normal[normal.size() - 2]))) normal += '0';
  if (p < s.size() && (s[p] == 'E' || s[p] == 'e')) {
    normal += s[p++];
    if (p < s.size() && (s[p] == '+' || s[p] == '-')) normal += s[p++];
    if (p == s.size() || !is_digit(s[p])) return fail();
    while (p < s.size() && is_digit(s[p])) normal += s[p++];
  }
  while (p < s.size() && s[p] == ' ') ++p;
  if (p != s.size()) return fail();
  double v = strtod_l(normal.c_str(), nullptr, c_locale());
  // "1E400" overflows to infinity and fails; "1E-400" comes back as 0 without an error.
  if (std::isinf(v)) return fail();
  return v;
}

std::string float_to_str(double v, char decimal_separator) {
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
  if (v == 0) return "0";
  char buf[64];
  // d.dddddddddddddde±x: 15 significant digits, rounded once.
  std::snprintf(buf, sizeof buf, "%.14e", std::fabs(v));
  std::string digits;
  const char* q = buf;
  for (; *q && *q != 'e'; ++q)
    if (is_digit(*q)) digits += *q;
  // This is the exponent after rounding: 9.999999999999999 prints as 1.00000000000000e+01 and ends
  // as "10".
  int exponent = std::atoi(q + 1);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out = v < 0 ? "-" : "";
  if (exponent >= 15 || exponent < -5) {
    out += digits[0];
    if (digits.size() > 1) {
      out += decimal_separator;
      out += digits.substr(1);
    }
    out += 'E';
    out += std::to_string(exponent);
    return out;
  }
  if (exponent < 0) {
    out += '0';
    out += decimal_separator;
    // 0.00123 has digits "123" and exponent -3, so two zeros go before them.
    out += std::string(static_cast<std::size_t>(-exponent - 1), '0');
    out += digits;
    return out;
  }
  std::size_t whole = static_cast<std::size_t>(exponent) + 1;
  // 1200 has digits "12" and whole 4, so two zeros follow; 12.5 has "125" and whole 2, so the
  // separator falls inside.
  if (digits.size() <= whole) return out + digits + std::string(whole - digits.size(), '0');
  return out + digits.substr(0, whole) + decimal_separator + digits.substr(whole);
}

}  // namespace base
