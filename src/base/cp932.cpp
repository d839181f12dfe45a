/*
 * Carries arbitrary byte strings inside valid CP932 text and brings them back unchanged.
 * bytes_to_cp932 and cp932_to_bytes form one pair, cp932_to_utf16 and utf16_to_cp932 the pair for
 * display; both rest on the same escape numbering and on cp932_form, which decides what is
 * escaped, so a change there touches all four. Positions passed to char_size and is_escape must be
 * character starts, which is why scans run forward from the beginning. Converters and the cache of
 * forms are per thread and need no lock.
 */
#include "base/cp932.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <unordered_map>

namespace base {

namespace {

// One converter per direction and thread: opening iconv is far dearer than a conversion.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  std::optional<std::string> convert(std::string_view in) {
    // A failed iconv_open is raised here, at use, so that it is not mistaken for text without a
    // counterpart, which gives nullopt.
    if (cd_ == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv CP932 is not available");
    // Resets the descriptor, which is reused and may have stopped at an error in the last
    // conversion.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    // Enough for two-byte characters that take three bytes in UTF-8. Half-width kana grow from one
    // byte to three, so a long run of them needs the doubling below.
    std::string out(in.size() * 3 / 2 + 8, '\0');
    char* src = const_cast<char*>(in.data());
    std::size_t src_left = in.size();
    std::size_t done = 0;
    for (;;) {
      char* dst = out.data() + done;
      std::size_t dst_left = out.size() - done;
      std::size_t r = iconv(cd_, &src, &src_left, &dst, &dst_left);
      done = out.size() - dst_left;
      if (r != static_cast<std::size_t>(-1)) break;
      // Only a full buffer can be resumed: src stays where iconv stopped, and dst is worked out
      // again from done because resize may move the buffer. An invalid or cut-off character ends
      // with nullopt.
      if (errno != E2BIG) return std::nullopt;
      out.resize(out.size() * 2);
    }
    out.resize(done);
    return out;
  }

 private:
  iconv_t cd_;
};

Converter& to_cp932() {
  thread_local Converter c("CP932", "UTF-8");
  return c;
}

Converter& from_cp932() {
  thread_local Converter c("UTF-8", "CP932");
  return c;
}

bool is_ascii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

// The escape characters: lead 0xF9, the last user-defined row, because character editors
// fill that area from its first row on. Index 0..127 stands for the bytes 0x80..0xFF,
// 128..159 for 0x00..0x1F and 160 for 0x7F; trails run 0x40..0x7E, then 0x80..0xE1.
constexpr unsigned char kEscapeLead = 0xF9;
constexpr int kEscapes = 161;

int escape_index(unsigned char b) {
  if (b >= 0x80) return b - 0x80;
  if (b < 0x20) return 128 + b;
  return b == 0x7F ? 160 : -1;
}

unsigned char index_byte(int i) {
  if (i < 128) return static_cast<unsigned char>(0x80 + i);
  return i < 160 ? static_cast<unsigned char>(i - 128) : 0x7F;
}

int trail_index(unsigned char t) {
  if (t >= 0x40 && t <= 0x7E) return t - 0x40;
  if (t >= 0x80 && t - 0x80 + 63 < kEscapes) return t - 0x80 + 63;
  return -1;
}

// b must be a byte that escape_index accepts. 0x80 has index 0 and becomes F9 40; 0xFF has index
// 127 and becomes F9 C0. The step at 63 leaps over 0x7F, which cannot stand second.
void append_escape(std::string& out, unsigned char b) {
  const int i = escape_index(b);
  out += static_cast<char>(kEscapeLead);
  out += static_cast<char>(i < 63 ? 0x40 + i : 0x80 + i - 63);
}

// Bytes of the valid UTF-8 character at s[p] (no overlong forms, surrogates or values
// beyond U+10FFFF), or 0.
std::size_t utf8_size(std::string_view s, std::size_t p) {
  // Past the end this reads 0, which no continuation range admits, so a character cut off by the
  // end counts as invalid.
  auto at = [&](std::size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0u; };
  auto cont = [&](std::size_t i, unsigned lo = 0x80, unsigned hi = 0xBF) { return at(i) >= lo && at(i) <= hi; };
  const unsigned c = at(p);
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) return cont(p + 1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF)
    return cont(p + 1, c == 0xE0 ? 0xA0 : 0x80, c == 0xED ? 0x9F : 0xBF) && cont(p + 2) ? 3 : 0;
  if (c >= 0xF0 && c <= 0xF4)
    return cont(p + 1, c == 0xF0 ? 0x90 : 0x80, c == 0xF4 ? 0x8F : 0xBF) && cont(p + 2) && cont(p + 3) ? 4 : 0;
  return 0;
}

// The CP932 form of one valid multi-byte UTF-8 character, or empty when it has none that
// converts back to the same character (glibc maps U+00A5 to 0x5C and U+301C to 0x8160
// one way only) or when that form would read as an escape.
const std::string& cp932_form(std::string_view u) {
  thread_local std::unordered_map<std::string, std::string> known;
  auto it = known.find(std::string(u));
  if (it != known.end()) return it->second;
  // Bounds the cache. Clearing it ends the references returned earlier on this thread, so a caller
  // must be done with one before the next call.
  if (known.size() > 100000) known.clear();
  std::string form;
  // The form must be exactly one character and no escape. U+E69C would convert to F9 40, which
  // reads as the byte 0x80; refused here, it travels as its three escaped UTF-8 bytes.
  if (auto c = to_cp932().convert(u); c && !c->empty() && char_size(*c, 0) == c->size() && !is_escape(*c, 0)) {
    if (auto back = from_cp932().convert(*c); back && *back == u) form = std::move(*c);
  }
  return known.emplace(std::string(u), std::move(form)).first->second;
}

// True when the conversion to CP932 escapes the valid UTF-8 character u.
bool escaped_whole(std::string_view u) {
  if (u.size() == 1) return escape_index(static_cast<unsigned char>(u[0])) >= 0;
  return cp932_form(u).empty();
}

void append_utf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out += static_cast<char16_t>(c);
  } else {
    // U+1F600 leaves 0xF600 here, which splits into D83D and DE00.
    c -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (c >> 10));
    out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
  }
}

// Appends valid UTF-8 as UTF-16.
void append_utf8_as_utf16(std::u16string& out, std::string_view u) {
  for (std::size_t p = 0; p < u.size();) {
    // At least 1, so that the loop advances whatever utf8_size answers.
    const std::size_t n = std::max<std::size_t>(utf8_size(u, p), 1);
    const auto b = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(u[p + i])); };
    char32_t c = b(0);
    if (n == 2) c = ((c & 0x1F) << 6) | (b(1) & 0x3F);
    if (n == 3) c = ((c & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    if (n == 4) c = ((c & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
    append_utf16(out, c);
    p += n;
  }
}

void append_as_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

bool is_escape(std::string_view s, std::size_t p) {
  return p + 1 < s.size() && static_cast<unsigned char>(s[p]) == kEscapeLead &&
         trail_index(static_cast<unsigned char>(s[p + 1])) >= 0;
}

std::string bytes_to_cp932(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t p = 0; p < bytes.size();) {
    const auto c = static_cast<unsigned char>(bytes[p]);
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
      ++p;
      continue;
    }
    std::size_t n = utf8_size(bytes, p);
    if (n > 1) {
      // The form is copied out at once, before another lookup can clear the cache.
      if (const std::string& form = cp932_form(bytes.substr(p, n)); !form.empty()) {
        out += form;
        p += n;
        continue;
      }
    }
    if (n == 0) n = 1;
    // Reached by control characters, by single invalid bytes and by whole characters without a
    // form: U+1F600, bytes F0 9F 98 80, becomes F9 B1 F9 5F F9 58 F9 40.
    for (std::size_t k = 0; k < n; ++k) append_escape(out, static_cast<unsigned char>(bytes[p + k]));
    p += n;
  }
  return out;
}

std::optional<std::string> cp932_to_bytes(std::string_view cp932) {
  std::string out;
  std::size_t plain = 0;  // start of the characters not yet converted
  // Converts the run from plain to end in one call; an empty run succeeds without one. It must run
  // before an escape's byte is appended, or the output would lose its order.
  auto flush = [&](std::size_t end) {
    if (end == plain) return true;
    auto u = try_cp932_to_utf8(cp932.substr(plain, end - plain));
    if (!u) return false;
    out += *u;
    return true;
  };
  for (std::size_t p = 0; p < cp932.size();) {
    if (!is_escape(cp932, p)) {
      p += char_size(cp932, p);
      continue;
    }
    if (!flush(p)) return std::nullopt;
    out += static_cast<char>(index_byte(trail_index(static_cast<unsigned char>(cp932[p + 1]))));
    p += 2;
    plain = p;
  }
  if (!flush(cp932.size())) return std::nullopt;
  return out;
}

std::u16string cp932_to_utf16(std::string_view cp932) {
  std::u16string out;
  for (std::size_t p = 0; p < cp932.size();) {
    if (is_escape(cp932, p)) {
      // The whole run is gathered first, because one escaped character spans several escapes.
      std::string run;
      for (; is_escape(cp932, p); p += 2)
        run += static_cast<char>(index_byte(trail_index(static_cast<unsigned char>(cp932[p + 1]))));
      for (std::size_t q = 0; q < run.size();) {
        const std::size_t n = utf8_size(run, q);
        // Only what bytes_to_cp932 would itself escape is shown as a character. The bytes E3 81
        // 82, escaped one by one, spell a kana that has a CP932 form; shown as that kana they
        // would return as 82 A0, so they stay three lone surrogates.
        if (n > 0 && escaped_whole(std::string_view(run).substr(q, n))) {
          append_utf8_as_utf16(out, std::string_view(run).substr(q, n));
          q += n;
        } else {
          // The byte is 0x80 or above here, since escaped control characters pass the test above.
          // The result thus lies in U+DC80..U+DCFF, the range utf16_to_cp932 turns back into
          // bytes.
          out += static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(run[q]));
          ++q;
        }
      }
      continue;
    }
    const std::size_t start = p;
    while (p < cp932.size() && !is_escape(cp932, p)) p += char_size(cp932, p);
    append_utf8_as_utf16(out, to_utf8_lossy(cp932.substr(start, p - start)));
  }
  return out;
}

std::string utf16_to_cp932(std::u16string_view text) {
  std::string out;
  std::string utf8;  // characters not yet converted
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // Joins a pair and steps over its second half: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
      // U+1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (c >= 0xDC80 && c <= 0xDCFF) {
      // A byte that was no character: escaped alone, never joined to its neighbours.
      out += bytes_to_cp932(utf8);
      utf8.clear();
      append_escape(out, static_cast<unsigned char>(c - 0xDC00));
      continue;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    append_as_utf8(utf8, c);
  }
  return out + bytes_to_cp932(utf8);
}

bool is_trail_byte(std::string_view s, std::size_t i) {
  std::size_t p = 0;
  while (p < i) p += char_size(s, p);
  // The walk passes i only when a two-byte character starts at i - 1. i must not exceed the size
  // of s.
  return p > i;
}

// delims is matched byte by byte and so must be ASCII. Stepping by characters keeps the 0x5C
// inside 95 5C from being taken for a backslash.
std::size_t last_delimiter(std::string_view delims, std::string_view s) {
  std::size_t found = std::string_view::npos;
  for (std::size_t p = 0; p < s.size(); p += char_size(s, p))
    if (delims.find(s[p]) != std::string_view::npos) found = p;
  return found;
}

std::size_t extension_start(std::string_view path) {
  // Neither "." nor "/" is ever a second byte, so the scan may run backwards byte by byte: it
  // is on the way of every name a folder listing reads.
  for (std::size_t at = path.size(); at-- > 0;) {
    // A leading dot counts too: ".profile" gives 0, while "/a.b/c" stops at the slash and gives
    // npos.
    if (path[at] == '.') return at;
    if (path[at] == '/') break;
  }
  return std::string_view::npos;
}

std::string_view last_char(std::string_view s) {
  std::size_t start = 0;
  for (std::size_t p = 0; p < s.size();) {
    start = p;
    p += char_size(s, p);
  }
  return s.substr(start);
}

std::optional<std::string> try_utf8_to_cp932(std::string_view utf8) {
  // ASCII bytes are the same in both encodings, so the common case skips iconv.
  if (is_ascii(utf8)) return std::string(utf8);
  return to_cp932().convert(utf8);
}

std::optional<std::string> try_cp932_to_utf8(std::string_view cp932) {
  if (is_ascii(cp932)) return std::string(cp932);
  return from_cp932().convert(cp932);
}

std::string sj(std::string_view utf8) {
  auto r = try_utf8_to_cp932(utf8);
  // A failure here means a wrong literal in the program, not bad input, hence logic_error.
  if (!r) throw std::logic_error("literal not representable in CP932");
  return *r;
}

std::string to_utf8_lossy(std::string_view cp932) {
  // One call serves text that is wholly valid; only after a failure is it taken character by
  // character, so that just the broken ones are replaced.
  if (auto whole = try_cp932_to_utf8(cp932)) return *whole;
  std::string out;
  for (std::size_t p = 0; p < cp932.size();) {
    const std::size_t n = char_size(cp932, p);
    auto one = try_cp932_to_utf8(cp932.substr(p, n));
    out += one ? *one : std::string("\xEF\xBF\xBD");
    p += n;
  }
  return out;
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  // The second byte of a double-byte character is no letter (0x8341 is not 0x8361).
  for (std::size_t p = 0; p < out.size(); p += char_size(out, p))
    if (out[p] >= 'A' && out[p] <= 'Z') out[p] = static_cast<char>(out[p] - 'A' + 'a');
  return out;
}

}  // namespace base
