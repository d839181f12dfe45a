/*
 * Tests the caption label from its plain functions up to its drawing. Captions go through
 * rich_text and text colours through halo_color without any widget, while sizing and the outline
 * need a label on a parent. The outline test follows one label through a fixed order: plain,
 * outlined, plain again, so that each state is measured against the one before it.
 */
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
    // Only the fragment is looked for, so the markup that rich_text may put around the caption
    // does not matter here.
    EXPECT_TRUE(rich.contains(c.html)) << rich.toStdString();
  }
}

TEST(Label, SizesItselfToItsText) {
  QWidget parent;
  gui::Label label(&parent);
  label.SetCaption("x");
  const int narrow = label.width();
  label.SetCaption(std::string(30, 'x'));
  // Thirty letters against one: asking for ten times the width, not thirty, leaves room for fixed
  // margins in the narrow label.
  EXPECT_GT(label.width(), narrow * 10);
}

TEST(Label, HaloContrastsWithAnyTextColour) {
  for (const QColor& text : {QColor(Qt::black), QColor(Qt::white), QColor(0x80, 0x80, 0x80), QColor(0x76, 0x76, 0x76),
                             QColor(Qt::red), QColor(Qt::blue), QColor(Qt::yellow), QColor(0x00, 0x80, 0x00)}) {
    const QColor halo = gui::halo_color(text);
    EXPECT_TRUE(halo == QColor(Qt::black) || halo == QColor(Qt::white));
    EXPECT_GE(gui::contrast_ratio(text, halo), 4.5) << text.name().toStdString();
    // The other choice is never the better one.
    const QColor other = halo == QColor(Qt::black) ? QColor(Qt::white) : QColor(Qt::black);
    EXPECT_GE(gui::contrast_ratio(text, halo), gui::contrast_ratio(text, other)) << text.name().toStdString();
  }
}

// Black text over a black picture: only the halo shows it, white around the letters and the
// mnemonic underline, within the grown label.
TEST(Label, OutlineDrawsAHaloAndGrowsTheLabel) {
  QWidget parent;
  gui::Label label(&parent);
  QPalette pal = label.palette();
  pal.setColor(QPalette::WindowText, Qt::black);
  label.setPalette(pal);
  label.SetCaption("H&I");
  const QSize plain = label.size();
  auto light_pixels = [&label] {
    // Rendering with DrawChildren alone leaves out the window background, so the black fill stays
    // and a light pixel can only come from the label's own drawing.
    QImage shot(label.size(), QImage::Format_RGB32);
    shot.fill(Qt::black);
    label.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    int n = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) n += qGray(shot.pixel(x, y)) > 200;
    return n;
  };
  EXPECT_EQ(light_pixels(), 0);

  label.set_outline(true);
  const int m = label.contentsMargins().left();
  EXPECT_GE(m, 2);
  // The left margin stands for all four: the label must grow by it on both sides in each
  // direction.
  EXPECT_EQ(label.size(), plain + QSize(2 * m, 2 * m));
  EXPECT_GT(light_pixels(), 20);

  label.set_outline(false);
  EXPECT_EQ(label.size(), plain);
}
