/*
 * Tests a spin control that steps the number in a line edit beside it. Each case sets the
 * control's last position, puts a text into the edit, presses an arrow button or a key, and reads
 * the result from the edit. The same edit and control serve all the cases in turn, so each case
 * sets both anew.
 */
#include "gui/up_down.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QWidget>

namespace {

enum class Press { UpArrow, DownArrow, UpKey, DownKey };

}  // namespace

TEST(UpDown, StepsWithinItsRangeFromTheTypedNumber) {
  // last_position matters only when the text is not a usable number: "abc" and "1,000" step from
  // 41. A number outside the range is first brought to its nearest end and then stepped, so 20000
  // going down gives 12999 and -5 going up gives 1.
  struct Case {
    const char* typed;
    std::int32_t last_position;
    Press press;
    const char* written;
  } cases[] = {
      {"999", 0, Press::UpArrow, "1000"},      {"13000", 0, Press::UpArrow, "13000"},
      {"0", 5, Press::DownArrow, "0"},         {"1", 0, Press::DownKey, "0"},
      {"50", 0, Press::UpKey, "51"},           {"+50", 0, Press::DownKey, "49"},
      {"20000", 0, Press::DownArrow, "12999"}, {"-5", 0, Press::UpArrow, "1"},
      {"abc", 41, Press::UpArrow, "42"},       {"1,000", 41, Press::DownKey, "40"},
      {"", 13000, Press::UpKey, "13000"},      {"99999999999999999999", 0, Press::UpArrow, "13000"},
  };
  QWidget parent;
  auto* edit = new QLineEdit(&parent);
  auto* spin = new gui::UpDown(&parent, edit, 0, 13000);
  spin->resize(15, 20);
  for (const auto& c : cases) {
    spin->SetPosition(c.last_position);
    // Comes after SetPosition, so the typed text has the last word in the edit.
    edit->setText(QString::fromUtf8(c.typed));
    switch (c.press) {
      case Press::UpArrow:
        spin->up_button()->click();
        break;
      case Press::DownArrow:
        spin->down_button()->click();
        break;
      case Press::UpKey:
        // The key goes to the edit, which has the focus in use; the control has to pick it up from
        // there.
        QTest::keyClick(edit, Qt::Key_Up);
        break;
      case Press::DownKey:
        QTest::keyClick(edit, Qt::Key_Down);
        break;
    }
    EXPECT_EQ(edit->text(), QString::fromUtf8(c.written)) << c.typed;
  }
}

TEST(UpDown, TakesNoFocusAndLeavesTypingAlone) {
  QWidget parent;
  auto* edit = new QLineEdit(&parent);
  auto* spin = new gui::UpDown(&parent, edit, 0, 13000);
  EXPECT_EQ(spin->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(spin->up_button()->focusPolicy(), Qt::NoFocus);
  QTest::keyClicks(edit, QStringLiteral("x1.5"));
  EXPECT_EQ(edit->text(), QStringLiteral("x1.5"));
  spin->setEnabled(false);  // a disabled spin control steps nothing
  edit->setText(QStringLiteral("7"));
  // Disabling the control must also stop the keys, although the edit itself is still enabled.
  QTest::keyClick(edit, Qt::Key_Up);
  EXPECT_EQ(edit->text(), QStringLiteral("7"));
}
