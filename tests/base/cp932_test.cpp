#include "base/cp932.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/error.h"

using base::sj;

TEST(Cp932, ConvertsBothWays) {
  EXPECT_EQ(sj("表"), std::string("\x95\x5C"));
  EXPECT_EQ(sj("ﾌｧｲﾙ"), std::string("\xCC\xA7\xB2\xD9"));
  EXPECT_EQ(base::try_cp932_to_utf8(sj("ＭＳ Ｐゴシック")), std::string("ＭＳ Ｐゴシック"));
  EXPECT_FALSE(base::try_utf8_to_cp932("\xF0\x9F\x98\x80"));  // an emoji has no CP932 form
  EXPECT_FALSE(base::try_utf8_to_cp932("caf\xC3\xA9"));       // nor an accented Latin letter
  EXPECT_EQ(base::to_utf8_lossy(std::string("a\x81")), "a\xEF\xBF\xBD");
}

TEST(Cp932, TrailByte5CIsNoSeparator) {
  const std::string s = "C:/dir/" + sj("表") + "x";
  EXPECT_EQ(base::last_delimiter("/", s), 6u);
  EXPECT_EQ(base::last_delimiter("\\", s), std::string::npos);
  EXPECT_TRUE(base::is_trail_byte(s, 8));
  EXPECT_FALSE(base::is_trail_byte(s, 7));
  EXPECT_EQ(base::last_char("ab" + sj("表")), sj("表"));
  EXPECT_EQ(base::last_char(""), "");
}

TEST(Cp932, FullStopRule) {
  struct Case {
    std::string message, shown;
  } cases[] = {
      {"abc", "abc."},
      {"abc.", "abc."},
      {"abc)", "abc)"},  // ")" sorts before "."
      {"", ""},
      {sj("開けません"), sj("開けません") + "."},
      {sj("起動できません。"), sj("起動できません。") + "."},  // a double-byte character taken whole
  };
  for (const auto& c : cases) EXPECT_EQ(base::with_full_stop(c.message), c.shown) << c.message;
}

namespace {

std::u16string shown(std::string_view cp932) { return base::cp932_to_utf16(cp932); }

// Valid Shift_JIS that cannot split a line: every escape is a printable double-byte character.
void expect_valid_text(const std::string& cp932, const std::string& what) {
  EXPECT_TRUE(base::try_cp932_to_utf8(cp932)) << what;
  for (unsigned char c : cp932) EXPECT_TRUE(c >= 0x20 && c != 0x7F) << what;
}

std::size_t escapes(const std::string& cp932) {
  std::size_t n = 0;
  for (std::size_t p = 0; p < cp932.size(); p += base::char_size(cp932, p)) n += base::is_escape(cp932, p);
  return n;
}

}  // namespace

TEST(Cp932Names, RoundTripTable) {
  struct Case {
    std::string name;  // file system bytes
    std::size_t escaped;
    std::u16string seen;
  } cases[] = {
      {"plain.jpg", 0, u"plain.jpg"},
      {"写真.jpg", 0, u"写真.jpg"},
      {"café.jpg", 2, u"café.jpg"},
      {"/home/josé/写真😀.jpg", 6, u"/home/josé/写真😀.jpg"},
      {"𠮷野家.jpg", 4, u"𠮷野家.jpg"},
      {"caf\xE9.jpg", 1, u"caf\xDCE9.jpg"},        // Latin-1, no UTF-8
      {"\xC3", 1, u"\xDCC3"},                      // a sequence cut short
      {"\xE0\x80\xAF", 3, u"\xDCE0\xDC80\xDCAF"},  // an overlong "/"
      {"¥100.jpg", 2, u"¥100.jpg"},                // CP932 writes it as "\" one way only
      {"〜.jpg", 3, u"〜.jpg"},                    // the same with U+301C
      {"line\nbreak\t.jpg\r", 3, u"line\nbreak\t.jpg\r"},
      {"\x7F", 1, u"\x7F"},
      {"\xEE\x9A\x9C", 3, u"\xE69C"},  // the escape row's own character in Unicode
  };
  for (const auto& c : cases) {
    const std::string cp932 = base::bytes_to_cp932(c.name);
    expect_valid_text(cp932, c.name);
    EXPECT_EQ(escapes(cp932), c.escaped) << c.name;
    EXPECT_EQ(base::cp932_to_bytes(cp932), c.name);
    EXPECT_EQ(shown(cp932), c.seen) << c.name;
    EXPECT_EQ(base::utf16_to_cp932(c.seen), cp932) << c.name;
  }
  EXPECT_EQ(base::bytes_to_cp932("写真.jpg"), sj("写真.jpg"));
}

TEST(Cp932Names, EveryByteAndPairComesBack) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  std::vector<std::string> names = {all};
  for (int a = 0x80; a < 0x100; ++a)
    for (int b = 0; b < 0x100; b += (b < 0x80 ? 0x1F : 1))
      names.push_back({static_cast<char>(a), static_cast<char>(b)});
  for (const std::string& name : names) {
    const std::string cp932 = base::bytes_to_cp932(name);
    ASSERT_EQ(base::cp932_to_bytes(cp932), name);
    ASSERT_EQ(base::utf16_to_cp932(shown(cp932)), cp932);
    ASSERT_TRUE(base::try_cp932_to_utf8(cp932));
  }
}

// Texts from settings files: a genuine user-defined character of another row means what
// it meant; one of the escape row reads as a byte but every text comes back unchanged
// through the screen.
TEST(Cp932Names, StoredTextsComeBackThroughTheScreen) {
  const std::string genuine = "\xF0\x40";
  EXPECT_EQ(base::cp932_to_bytes(genuine), "\xEE\x80\x80");  // U+E000, as before
  EXPECT_EQ(base::bytes_to_cp932("\xEE\x80\x80"), genuine);
  EXPECT_EQ(shown(genuine), u"\xE000");
  EXPECT_EQ(shown("\xF9\xFC"), u"\xE757");  // the row past the escapes stays genuine

  const std::string texts[] = {
      sj("残り%d日"),
      sj("残り") + "\xF0\x40\xF9\x40" + sj("日"),
      "\xF9\x40\xF9\x41",
      // escapes of the bytes of 表, a character CP932 has
      base::bytes_to_cp932("\xE8") + base::bytes_to_cp932("\xA1") + base::bytes_to_cp932("\xA8"),
      base::bytes_to_cp932("josé 写真😀"),
      sj("ｶﾀｶﾅ ＭＳ"),
  };
  for (const std::string& t : texts) EXPECT_EQ(base::utf16_to_cp932(shown(t)), t) << t;

  // A file written by hand in UTF-8 reads as what its bytes mean in CP932.
  EXPECT_EQ(base::cp932_to_bytes("caf\xC3\xA9"), "cafﾃｩ");
  EXPECT_EQ(shown("a\x81"), u"a\xFFFD");  // a stray lead byte
  EXPECT_FALSE(base::cp932_to_bytes("a\x81"));
  EXPECT_EQ(shown("\xF0\x9F\x98\x80.jpg"), u"\xE05E\xFFFD.jpg");  // "😀" in UTF-8: 0x9880 is no character
}

// An escape is one double-byte character: a cut that keeps characters whole keeps escapes
// whole, and none reads as "/", "\", ".", "*" or "?".
TEST(Cp932Names, EscapesAreWholeCharacters) {
  std::string all;
  for (int b = 0x80; b < 0x100; ++b) all += static_cast<char>(b);
  const std::string cp932 = base::bytes_to_cp932(all);
  ASSERT_EQ(cp932.size(), 256u);
  for (std::size_t p = 0; p < cp932.size(); p += 2) {
    EXPECT_EQ(base::char_size(cp932, p), 2u);
    EXPECT_TRUE(base::is_escape(cp932, p));
  }
  EXPECT_EQ(base::last_delimiter("/\\.*?", cp932), std::string::npos);
  EXPECT_EQ(base::ascii_lower(cp932), cp932);
}
