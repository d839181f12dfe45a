// Text of the system: CP932 (Shift_JIS) bytes in std::string.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace base {

// True for a byte that opens a double-byte CP932 character.
constexpr bool is_lead_byte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// True for a byte that may stand second in a double-byte CP932 character.
constexpr bool is_trail_byte_value(unsigned char b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

// Bytes taken by the character that starts at s[p]: 2 for a lead byte followed by a
// byte that can follow it, else 1 (a stray lead byte stands alone).
constexpr std::size_t char_size(std::string_view s, std::size_t p) {
  return is_lead_byte(static_cast<unsigned char>(s[p])) && p + 1 < s.size() &&
                 is_trail_byte_value(static_cast<unsigned char>(s[p + 1]))
             ? 2
             : 1;
}

// True when s[i] is the second byte of a double-byte character.
bool is_trail_byte(std::string_view s, std::size_t i);

// Index of the last byte of s that is one of delims and not the second byte of a
// double-byte character, or npos.
std::size_t last_delimiter(std::string_view delims, std::string_view s);

// Where the extension of a path begins: its last "." after the last "/", or npos.
std::size_t extension_start(std::string_view path);

// The last character of s taken whole (one or two bytes); empty for an empty s.
std::string_view last_char(std::string_view s);

// Conversions between UTF-8 and CP932; nullopt when a character has no counterpart.
std::optional<std::string> try_utf8_to_cp932(std::string_view utf8);
std::optional<std::string> try_cp932_to_utf8(std::string_view cp932);

// For literals of our own source files, which are UTF-8 and always representable.
std::string sj(std::string_view utf8);

// For showing stored text: bytes that are no CP932 character become U+FFFD.
std::string to_utf8_lossy(std::string_view cp932);

// Lower-cases the letters A to Z only, byte by byte, leaving double-byte characters alone.
std::string ascii_lower(std::string_view s);

}  // namespace base
