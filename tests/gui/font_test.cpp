#include "gui/font.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <algorithm>

#include "base/cp932.h"
#include "gui/text.h"

// The message is drawn with a face that is there: a stored Windows face that is not installed
// names the first installed of its substitutes, spelled as the font database lists it (the
// font dialog finds it by that name); any other name stays as stored.
TEST(Font, NamesTheFaceItIsDrawnWith) {
  gui::install_font_substitutions();
  const QStringList families = QFontDatabase::families();
  const QString installed = families.value(0);
  ASSERT_FALSE(installed.isEmpty());
  ASSERT_FALSE(QFontDatabase::hasFamily(QString::fromUtf8("ＭＳ Ｐゴシック")));

  const QString gothic = gui::to_qfont({base::sj("ＭＳ Ｐゴシック"), 9}).family();
  const QStringList substitutes = QFont::substitutes(QString::fromUtf8("ＭＳ Ｐゴシック"));
  const auto first_installed = std::find_if(substitutes.begin(), substitutes.end(), &QFontDatabase::hasFamily);
  ASSERT_NE(first_installed, substitutes.end());
  EXPECT_EQ(gothic.toLower(), first_installed->toLower());
  EXPECT_TRUE(families.contains(gothic)) << gothic.toStdString();
  EXPECT_EQ(gui::to_qfont({gui::sjstr(installed.toLower()), 9}).family(), installed);

  EXPECT_EQ(gui::to_qfont({"No Such Face", 9}).family(), QStringLiteral("No Such Face"));
}
