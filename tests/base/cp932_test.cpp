#include "base/cp932.h"

#include <gtest/gtest.h>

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
