#include "base/format.h"

#include <cstddef>

#include "base/cp932.h"
#include "base/error.h"

namespace base {

namespace {

// What a "*" or a run of digits stood for.
struct Number {
  bool present = false;
  bool star = false;
  std::int32_t value = 0;
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads digits from s at p; a long run saturates instead of overflowing.
std::int32_t read_digits(std::string_view s, std::size_t& p) {
  std::int64_t v = 0;
  for (; p < s.size() && is_digit(s[p]); ++p) {
    v = v * 10 + (s[p] - '0');
    if (v > kMaxFormatWidth) v = kMaxFormatWidth + 1;
  }
  return static_cast<std::int32_t>(v);
}

Number read_number(std::string_view s, std::size_t& p) {
  Number n;
  if (p < s.size() && s[p] == '*') {
    n.present = n.star = true;
    ++p;
  } else if (p < s.size() && is_digit(s[p])) {
    n.present = true;
    n.value = read_digits(s, p);
  }
  return n;
}

// The quote of an error: at most 31 bytes from the "%", without a dangling lead byte.
[[noreturn]] void fail(const char* pattern_utf8, std::string_view specifier) {
  std::string_view quote = specifier.substr(0, 31);
  if (!quote.empty() && is_lead_byte(static_cast<unsigned char>(quote.back()))) quote.remove_suffix(1);
  throw Error(fill(sj(pattern_utf8), quote));
}

std::string convert(char letter, std::int32_t count, const Number& precision) {
  const bool negative = (letter == 'd' || letter == 'D') && count < 0;
  std::uint32_t v = static_cast<std::uint32_t>(count);
  if (negative) v = 0u - v;
  const bool hex = letter == 'x' || letter == 'X';
  char buf[16];
  std::size_t len = 0;
  do {
    const std::uint32_t digit = hex ? v % 16 : v % 10;
    buf[len++] = static_cast<char>(digit < 10 ? '0' + digit : 'A' + digit - 10);
    v = hex ? v / 16 : v / 10;
  } while (v != 0);
  std::string out;
  if (negative) out += '-';
  if (precision.present && precision.value >= 0 && precision.value <= 15 &&
      len < static_cast<std::size_t>(precision.value))
    out.append(static_cast<std::size_t>(precision.value) - len, '0');
  while (len > 0) out += buf[--len];
  return out;
}

}  // namespace

std::string format_count(std::string_view fmt, std::int32_t count) {
  std::string out;
  std::int64_t position = 0;
  // Takes the argument at the current position, as a "*" or a conversion does.
  auto take = [&](std::string_view specifier) {
    if (position != 0) fail("書式文字列 '%s' の引数が見つかりません", specifier);
    ++position;
    return count;
  };

  std::size_t p = 0;
  while (p < fmt.size()) {
    const std::size_t start = fmt.find('%', p);
    if (start == std::string_view::npos) {
      out.append(fmt.substr(p));
      break;
    }
    out.append(fmt.substr(p, start - p));
    p = start + 1;
    if (p < fmt.size() && fmt[p] == '%') {
      out += '%';
      ++p;
      continue;
    }

    // Read the whole specifier first: a text that ends inside it stops the formatting.
    std::size_t q = p;
    std::int64_t index = -1;
    if (q < fmt.size() && is_digit(fmt[q])) {
      std::size_t r = q;
      const std::int32_t n = read_digits(fmt, r);
      if (r < fmt.size() && fmt[r] == ':') {
        index = n;
        q = r + 1;
      }
    }
    bool left = false;
    if (q < fmt.size() && fmt[q] == '-') {
      left = true;
      ++q;
    }
    Number width = read_number(fmt, q);
    Number precision;
    if (q < fmt.size() && fmt[q] == '.') {
      ++q;
      precision = read_number(fmt, q);
      precision.present = true;
    }
    if (q >= fmt.size()) return out;
    const char letter = fmt[q];
    const std::string_view specifier = fmt.substr(start, q + 1 - start);
    p = q + 1;

    if (index >= 0) position = index;
    if (width.star) width.value = take(specifier);
    if (precision.star) precision.value = take(specifier);
    const std::int32_t value = take(specifier);
    if (letter != 'd' && letter != 'D' && letter != 'u' && letter != 'U' && letter != 'x' && letter != 'X')
      fail("書式文字列 '%s' は正しくないか引数の型と一致しません", specifier);

    const std::string digits = convert(letter, value, precision);
    const std::int32_t columns = width.value > kMaxFormatWidth ? kMaxFormatWidth : width.value;
    const std::size_t pad = columns > 0 && static_cast<std::size_t>(columns) > digits.size()
                                ? static_cast<std::size_t>(columns) - digits.size()
                                : 0;
    if (!left) out.append(pad, ' ');
    out += digits;
    if (left) out.append(pad, ' ');
  }
  return out;
}

}  // namespace base
