/*
 * Checks how a message text with format specifiers is filled in with one count. The tests cover
 * the accepted forms, the limit on padding, long texts and the two errors. Texts are converted to
 * CP932 before the call where they hold Japanese, because the formatter works on those bytes.
 */
#include "base/format.h"

#include <gtest/gtest.h>

#include "base/cp932.h"
#include "base/error.h"
#include "support/test_support.h"

// Precision pads with zeros first, then width pads with blanks: in %8.4x, 26 becomes 001A and then
// gets four blanks. A precision above 15 is ignored. The index 0: selects the same count again, so
// it can appear repeatedly.
TEST(FormatCount, Table) {
  struct Case {
    const char* fmt;  // UTF-8
    std::int32_t count;
    const char* expected;  // UTF-8
  } cases[] = {
      {"あと%d日", 26, "あと26日"},
      {"%5d", 26, "   26"},
      {"%-5d|", 26, "26   |"},
      {"%.3d", 26, "026"},
      {"%x", 26, "1A"},
      {"%X", 26, "1A"},
      {"%D%0:U", 26, "2626"},
      {"%0:d/%0:d", 26, "26/26"},
      {"%d/%0:d", 26, "26/26"},
      {"100%%", 26, "100%"},
      {"100%", 26, "100"},
      {"", 26, ""},
      {"もうすぐ", 26, "もうすぐ"},
      {"ﾃｽﾄ%u", 26, "ﾃｽﾄ26"},
      {"%8.4x|", 26, "    001A|"},
      {"%-8.4d|", 26, "0026    |"},
      {"%.15d", 26, "000000000000026"},
      {"%.16d", 26, "26"},
      {"%.d", 26, "26"},
      {"%.0d", 0, "0"},
      {"%1d", 26, "26"},
      {"%.99999999999999999999d", 26, "26"},
      {"%d", -5, "-5"},
      {"%.3d", -5, "-005"},
      {"%u", -1, "4294967295"},
      {"%x", -1, "FFFFFFFF"},
      // A text that ends inside a specifier stops there, even one that would fail.
      {"ab%5", 26, "ab"},
      {"ab%-", 26, "ab"},
      {"ab%.", 26, "ab"},
      {"ab%1:", 26, "ab"},
      {"%d%*", 26, "26"},
  };
  for (const auto& c : cases) EXPECT_EQ(base::format_count(base::sj(c.fmt), c.count), base::sj(c.expected)) << c.fmt;
}

TEST(FormatCount, HugeWidthIsBounded) {
  const std::string out = base::format_count("%99999999d|", 26);
  // The width includes the two digits of 26, hence the minus 2; the bar is literal text outside
  // it.
  EXPECT_EQ(out, std::string(base::kMaxFormatWidth - 2, ' ') + "26|");
  EXPECT_EQ(base::format_count("%-4097d", 26).size(), static_cast<std::size_t>(base::kMaxFormatWidth));
}

TEST(FormatCount, LongTexts) {
  std::string plain(10000, 'a'), repeated;
  for (int i = 0; i < 2500; ++i) repeated += "%0:d";
  EXPECT_EQ(base::format_count(plain, 7), plain);
  EXPECT_EQ(base::format_count(repeated, 7), std::string(2500, '7'));
}

// A lacking argument is reported before a wrong type: %s alone is invalid, but after %d has used
// the only count it is missing. The quote runs from the percent sign to the character that failed.
TEST(FormatCount, ErrorsQuoteTheSpecifier) {
  using base::sj;
  const std::string invalid = sj("書式文字列 '%s' は正しくないか引数の型と一致しません");
  const std::string missing = sj("書式文字列 '%s' の引数が見つかりません");
  // With the percent sign this makes 31 bytes, where the quote of an invalid specifier is cut.
  const std::string zeros30(30, '0');
  struct Case {
    std::string fmt;  // CP932
    const std::string& pattern;
    std::string quote;
  } cases[] = {
      {"%s", invalid, "%s"},
      {sj("残り%日"), invalid, "%"},  // the lead byte in the letter's place is dropped
      {"a%\x93", invalid, "%"},       // a double-byte character cut off by the end of the text
      {"% d", invalid, "% "},
      {"%5-d", invalid, "%5-"},
      {"%-5:d", invalid, "%-5:"},
      {"%1.2.3d", invalid, "%1.2."},
      {"%5%", invalid, "%5%"},
      {"%" + zeros30 + "0s", invalid, "%" + zeros30},
      {"%" + zeros30 + sj("日"), invalid, "%" + zeros30},
      {sj("%d日%d時間"), missing, "%d"},
      {"%d%s", missing, "%s"},
      {"%*d", missing, "%*d"},
      {"%.*d", missing, "%.*d"},
      {"%-*.*x", missing, "%-*.*x"},
      {"%1:d", missing, "%1:d"},
      {"%1:s", missing, "%1:s"},
      {"%0:d%99999999999:d", missing, "%99999999999:d"},
  };
  for (const auto& c : cases)
    EXPECT_ERROR(base::format_count(c.fmt, 26), base::fill(c.pattern, c.quote)) << base::to_utf8_lossy(c.fmt);
}
