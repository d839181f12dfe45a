#include "gui/label.h"

#include <gtest/gtest.h>

#include <QLabel>

#include "base/cp932.h"
#include "gui/text.h"

using base::sj;

TEST(Label, MnemonicRule) {
  struct Case {
    std::string caption;
    QString html;
  } cases[] = {
      {"a&bc", QStringLiteral("a<u>b</u>c")},
      {"a&&b", QStringLiteral("a&amp;b")},
      {"x&", QStringLiteral("x")},
      {"<i>", QStringLiteral("&lt;i&gt;")},
      {sj("残り&日"), QString::fromUtf8("残り<u>日</u>")},
  };
  for (const auto& c : cases) {
    const QString rich = gui::Label::rich_text(c.caption);
    EXPECT_TRUE(rich.contains(c.html)) << rich.toStdString();
  }
}

TEST(Label, SizesItselfToItsText) {
  QWidget parent;
  gui::Label label(&parent);
  label.SetCaption("x");
  const int narrow = label.width();
  label.SetCaption(std::string(30, 'x'));
  EXPECT_GT(label.width(), narrow * 10);
}
