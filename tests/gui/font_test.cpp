#include "gui/font.h"

#include <gtest/gtest.h>

#include <QFontDatabase>

#include "base/cp932.h"
#include "gui/text.h"

// The message is drawn with a face that is there: a stored Windows face that is not installed
// names the first installed of its substitutes, any other name stays as stored.
TEST(Font, NamesTheFaceItIsDrawnWith) {
  gui::install_font_substitutions();
  const QString installed = QFontDatabase::families().value(0);
  ASSERT_FALSE(installed.isEmpty());
  ASSERT_FALSE(QFontDatabase::hasFamily(QString::fromUtf8("ＭＳ Ｐゴシック")));

  const QString gothic = gui::to_qfont({base::sj("ＭＳ Ｐゴシック"), 9}).family();
  EXPECT_TRUE(QFontDatabase::hasFamily(gothic)) << gothic.toStdString();
  EXPECT_TRUE(QFont::substitutes(QString::fromUtf8("ＭＳ Ｐゴシック")).contains(gothic)) << gothic.toStdString();

  EXPECT_EQ(gui::to_qfont({gui::sjstr(installed), 9}).family(), installed);
  EXPECT_EQ(gui::to_qfont({"No Such Face", 9}).family(), QStringLiteral("No Such Face"));
}
