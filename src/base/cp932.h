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

// Names and typed texts are bytes, mostly UTF-8, and may hold what CP932 lacks. Such a
// byte travels as one escape character of the user-defined row 0xF9, so that every byte
// string comes back unchanged and the CP932 text stays valid Shift_JIS.
//
// The CP932 text of a byte string: every UTF-8 character whose CP932 form converts back
// to the same character takes that form; every other byte (invalid UTF-8, characters
// CP932 lacks or maps one way only, the escapes' own code points U+E69C..U+E73C, control
// characters) becomes one escape character.
std::string bytes_to_cp932(std::string_view bytes);
// The exact inverse: escape characters give their bytes, other characters their UTF-8;
// nullopt when cp932 holds bytes that are no CP932 character.
std::optional<std::string> cp932_to_bytes(std::string_view cp932);

// For showing a CP932 text: UTF-16 where runs of escapes read as the UTF-8 characters the
// conversion above escapes; any other escaped byte b shows as the lone surrogate U+DC00+b,
// and bytes that are no CP932 character as U+FFFD.
std::u16string cp932_to_utf16(std::string_view cp932);
// The exact inverse for everything cp932_to_utf16 gives: characters without a CP932 form
// go as their UTF-8 bytes, escaped; U+DC80..U+DCFF as the byte they stand for.
std::string utf16_to_cp932(std::u16string_view text);

// True for the escape character that starts at s[p] (two bytes).
bool is_escape(std::string_view s, std::size_t p);

// For literals of our own source files, which are UTF-8 and always representable.
std::string sj(std::string_view utf8);

// For showing stored text: bytes that are no CP932 character become U+FFFD.
std::string to_utf8_lossy(std::string_view cp932);

// Lower-cases the letters A to Z only, byte by byte, leaving double-byte characters alone.
std::string ascii_lower(std::string_view s);

}  // namespace base
