#include "base/format.h"

#include <cstddef>
#include <optional>

#include "base/ascii.h"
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

// One specifier as written: %[index:][-][width][.precision]letter.
struct Specifier {
  std::string_view text;    // from the "%" to the letter, quoted by the error messages
  std::int32_t index = -1;  // -1: none
  bool left = false;
  Number width;
  Number precision;
  char letter = 0;
};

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

// Reads the whole specifier whose "%" stands at start, before anything is formatted:
// nullopt when the text ends inside it.
std::optional<Specifier> parse_specifier(std::string_view fmt, std::size_t start) {
  Specifier s;
  std::size_t q = start + 1;
  if (q < fmt.size() && is_digit(fmt[q])) {
    std::size_t r = q;
    const std::int32_t n = read_digits(fmt, r);
    if (r < fmt.size() && fmt[r] == ':') {
      s.index = n;
      q = r + 1;
    }
  }
  if (q < fmt.size() && fmt[q] == '-') {
    s.left = true;
    ++q;
  }
  s.width = read_number(fmt, q);
  if (q < fmt.size() && fmt[q] == '.') {
    ++q;
    s.precision = read_number(fmt, q);
    s.precision.present = true;
  }
  if (q >= fmt.size()) return std::nullopt;
  s.letter = fmt[q];
  s.text = fmt.substr(start, q + 1 - start);
  return s;
}

// The quote of an error: at most 31 bytes from the "%", without a dangling lead byte.
[[noreturn]] void fail(const char* pattern_utf8, std::string_view specifier) {
  std::string_view quote = specifier.substr(0, 31);
  if (!quote.empty() && is_lead_byte(static_cast<unsigned char>(quote.back()))) quote.remove_suffix(1);
  throw Error(fill(sj(pattern_utf8), quote));
}

// The digits of count for a conversion letter, zero-padded to the precision.
std::string digits_of(char letter, std::int32_t count, const Number& precision) {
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

// Appends what one specifier stands for. position is the argument the next "*" or
// conversion takes; only argument 0, the count, exists.
void format_specifier(Specifier s, std::int32_t count, std::int64_t& position, std::string& out) {
  auto take = [&] {
    if (position != 0) fail("書式文字列 '%s' の引数が見つかりません", s.text);
    ++position;
    return count;
  };
  if (s.index >= 0) position = s.index;
  if (s.width.star) s.width.value = take();
  if (s.precision.star) s.precision.value = take();
  const std::int32_t value = take();
  const char l = s.letter;
  if (l != 'd' && l != 'D' && l != 'u' && l != 'U' && l != 'x' && l != 'X')
    fail("書式文字列 '%s' は正しくないか引数の型と一致しません", s.text);

  const std::string digits = digits_of(l, value, s.precision);
  const std::int32_t columns = s.width.value > kMaxFormatWidth ? kMaxFormatWidth : s.width.value;
  const std::size_t pad = columns > 0 && static_cast<std::size_t>(columns) > digits.size()
                              ? static_cast<std::size_t>(columns) - digits.size()
                              : 0;
  if (!s.left) out.append(pad, ' ');
  out += digits;
  if (s.left) out.append(pad, ' ');
}

}  // namespace

std::string format_count(std::string_view fmt, std::int32_t count) {
  std::string out;
  std::int64_t position = 0;
  std::size_t p = 0;
  while (p < fmt.size()) {
    const std::size_t start = fmt.find('%', p);
    if (start == std::string_view::npos) {
      out.append(fmt.substr(p));
      break;
    }
    out.append(fmt.substr(p, start - p));
    if (start + 1 < fmt.size() && fmt[start + 1] == '%') {
      out += '%';
      p = start + 2;
      continue;
    }
    const std::optional<Specifier> s = parse_specifier(fmt, start);
    if (!s) return out;  // a text that ends inside a specifier stops the formatting there
    p = start + s->text.size();
    format_specifier(*s, count, position, out);
  }
  return out;
}

}  // namespace base
