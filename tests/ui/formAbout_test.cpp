/*
 * Checks the about box against a machine with made-up answers: its layout and texts, the platform
 * and memory lines, and the ways it can be closed. FakeMachine puts itself in place of the
 * platform's machine while it lives, so it has to exist before a form is made. The layout and text
 * tests never show the form, which is complete once constructed; the last test runs it modally and
 * acts on it from a timer.
 */
#include "ui/formAbout.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>

#include "base/cp932.h"
#include "gui/application.h"
#include "gui/text.h"
#include "platform/machine.h"

namespace {

using gui::qstr;

// Installs itself on construction and puts the earlier machine back on destruction, so nested
// fakes must end in reverse order. The defaults give the lines the layout test expects: 33554432
// bytes / 1024 = 32768 Kbytes, and version 4.0 with build 1381.
struct FakeMachine : platform::Machine {
  FakeMachine() : previous(platform::set_machine(this)) {}
  ~FakeMachine() override { platform::set_machine(previous); }
  platform::OsVersion os_version() override { return version; }
  std::uint64_t available_memory() override { return memory; }
  platform::OsVersion version{2, 4, 0, 1381};
  std::uint64_t memory = 33554432;
  platform::Machine* previous;
};

TEST(AboutBox, ControlsAtTheirBoundsWithTheirTexts) {
  FakeMachine machine;
  TAboutForm form(nullptr);
  EXPECT_EQ(form.windowTitle(), qstr(base::sj("ﾊﾞｰｼﾞｮﾝ情報")));
  EXPECT_EQ(form.size(), QSize(281, 186));
  // Equal limits mean the user cannot resize the box.
  EXPECT_EQ(form.minimumSize(), form.maximumSize());
  const Qt::WindowFlags flags = form.windowFlags();
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint));
  // QFont gives back the family asked for, not the one found, so this holds also where the font is
  // not installed.
  EXPECT_EQ(form.font().family(), qstr(base::sj("ＭＳ Ｐゴシック")));
  EXPECT_EQ(form.font().pixelSize(), 12);
  EXPECT_EQ(form.labelApplicationName->font().pixelSize(), 32);
  EXPECT_EQ(form.labelVersion->font().pixelSize(), 12);

  struct Case {
    QWidget* control;
    QRect bounds;      // a width of 0: sizes itself to its text
    const char* text;  // UTF-8; nullptr for no text
  } cases[] = {
      {form.imageIcon, {8, 8, 32, 32}, nullptr},
      {form.labelApplicationName, {48, 8, 0, 0}, "ポムリカ"},
      {form.labelVersion, {48, 48, 0, 0}, "Version 1.4.17 (正式版)"},
      {form.labelCopyrights, {48, 64, 217, 25}, "Copyright (C) 2026 ポムリカ project"},
      {form.bevel, {40, 96, 233, 9}, nullptr},
      {form.labelPlatform, {48, 104, 0, 0}, "Windows NT 4.0 (Build 1381)"},
      {form.labelMemory, {48, 120, 0, 0}, "MemoryAvailable : 32768 Kbytes"},
      {form.btnOK, {192, 152, 81, 25}, "OK"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.control->objectName().toStdString());
    EXPECT_EQ(c.control->parentWidget(), &form);
    EXPECT_EQ(c.control->pos(), c.bounds.topLeft());
    if (c.bounds.width() > 0)
      EXPECT_EQ(c.control->size(), c.bounds.size());
    else
      EXPECT_EQ(c.control->size(), c.control->sizeHint());
    if (c.text) {
      const auto* label = qobject_cast<QLabel*>(c.control);
      // A row with a text must be a QLabel or a QPushButton; for another type this cast gives
      // null.
      const QString text = label ? label->text() : qobject_cast<QPushButton*>(c.control)->text();
      EXPECT_EQ(text, QString::fromUtf8(c.text));
    }
  }
  EXPECT_TRUE(form.labelCopyrights->wordWrap());
  EXPECT_EQ(form.imageIcon->pixmap().size(), QSize(32, 32));
  EXPECT_TRUE(form.btnOK->isDefault());

  // The rule: a dark line over a light one at the top, nothing below.
  const QImage rule = form.bevel->grab().toImage();
  // The column x = 100 lies well inside the 233 pixel wide bevel; rows 0, 1 and 5 are the dark
  // line, the light line and the plain background.
  EXPECT_EQ(rule.pixel(100, 0), form.palette().color(QPalette::Dark).rgb());
  EXPECT_EQ(rule.pixel(100, 1), form.palette().color(QPalette::Light).rgb());
  EXPECT_EQ(rule.pixel(100, 5), form.palette().color(QPalette::Window).rgb());

  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  // One pixel of slack, as halving odd and even sizes rounds differently.
  EXPECT_LE(std::abs(form.geometry().center().x() - screen.center().x()), 1);
  EXPECT_LE(std::abs(form.geometry().center().y() - screen.center().y()), 1);
}

TEST(AboutBox, MachineLinesAsTheBoxOpens) {
  // The first build number carries 4 and 10 in its upper 16 bits, and only the lower 16, 2222, may
  // show. Memory is cut to whole Kbytes: 1000000 / 1024 = 976.56 gives 976. 3 << 30 bytes is past
  // the signed 32-bit range and 5 << 30 past the unsigned one, so neither may wrap. Platform 3 has
  // no name, which leaves the line starting with its space.
  struct Case {
    platform::OsVersion version;
    std::uint64_t memory;
    const char *platform_line, *memory_line;
  } cases[] = {
      {{1, 4, 10, (4u << 24) | (10u << 16) | 2222u},
       1000000,
       "Windows 95 4.10 (Build 2222)",
       "MemoryAvailable : 976 Kbytes"},
      {{3, 4, 0, 0}, 3ull << 30, " 4.0 (Build 0)", "MemoryAvailable : 3145728 Kbytes"},
      {{platform::kPlatformLinux, 6, 1, 0}, 5ull << 30, "Linux 6.1 (Build 0)", "MemoryAvailable : 5242880 Kbytes"},
  };
  FakeMachine machine;
  for (const auto& c : cases) {
    // Each opening asks the machine anew.
    machine.version = c.version;
    machine.memory = c.memory;
    // Made after the answers are set, since the lines are read during construction.
    TAboutForm form(nullptr);
    EXPECT_EQ(form.labelPlatform->text(), QString::fromLatin1(c.platform_line));
    EXPECT_EQ(form.labelMemory->text(), QString::fromLatin1(c.memory_line));
    // The label has to follow the length of each new text.
    EXPECT_EQ(form.labelMemory->size(), form.labelMemory->sizeHint()) << c.memory_line;
  }
}

TEST(AboutBox, EndsByOkEnterOrTheCloseBoxOnly) {
  struct Case {
    const char* how;
    std::function<void(TAboutForm&)> act;
    int result;
  } cases[] = {
      {"OK clicked", [](TAboutForm& f) { QTest::mouseClick(f.btnOK, Qt::LeftButton); }, gui::mrOk},
      {"Enter", [](TAboutForm&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); }, gui::mrOk},
      {"close box", [](TAboutForm& f) { f.close(); }, gui::mrCancel},
      {"Esc, then OK",
       [](TAboutForm& f) {
         QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
         // Esc must leave the box open. If it did close it, no key is sent to a focus widget that
         // may be gone, and the result check reports the failure.
         if (f.isVisible()) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
       },
       gui::mrOk},
  };
  FakeMachine machine;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    TAboutForm form(nullptr);
    bool focused_ok = false;
    // Queued before ShowModal, which blocks, and run by its event loop. The form as context drops
    // the call should the form be destroyed first.
    QTimer::singleShot(0, &form, [&] {
      // Without an active window there is no focus widget, and the key cases need one to send to.
      QApplication::setActiveWindow(&form);
      // Noted before act, which closes the box and takes the focus away.
      focused_ok = QApplication::focusWidget() == form.btnOK;
      c.act(form);
    });
    EXPECT_EQ(form.ShowModal(), c.result);
    EXPECT_TRUE(focused_ok);
    EXPECT_FALSE(form.isVisible());
  }
}

}  // namespace
