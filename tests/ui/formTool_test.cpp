/*
 * Drives the options dialog through its own controls and checks what arrives in the shared
 * settings of holder and on the main form. Some tests take an unshown dialog from loaded_dialog
 * and call LoadOptions and StoreOptions directly; others go through run_options, whose body runs
 * inside the modal run that menuOptionClick starts. The dialog under test is reached through
 * ToolForm, so a test that builds one itself points ToolForm at it first. Answers to nested modal
 * windows have to be armed before the click that opens them, since that click does not return
 * until the window closes. The last test leaves the dialog out and checks how a font choice is
 * taken over.
 */
#include "ui/formTool.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>

#include "base/cp932.h"
#include "base/error.h"
#include "gui/application.h"
#include "gui/busy.h"
#include "gui/common_dialogs.h"
#include "gui/date_picker.h"
#include "gui/label.h"
#include "gui/text.h"
#include "gui/timer.h"
#include "gui/up_down.h"
#include "settings/formMain.h"
#include "support/holder.h"
#include "support/picture_window.h"
#include "support/pictures.h"
#include "support/qt_support.h"
#include "support/test_support.h"
#include "ui/formAbout.h"
#include "ui/formImage.h"

using base::sj;
using gui::qstr;

namespace {

// The failure report that the next OK shows, answered; empty when none came.
QString press_ok_expecting_report(TToolForm* d) {
  testing_support::SeenBox seen;
  // Armed before the click, because click() runs the OK handler at once and a modal box would hold
  // that call until something answers it.
  testing_support::answer_next_box(seen);
  d->btnOK->click();
  return seen.text;
}

// Acts on a dialog once find() gives a visible one, from within the modal run that is
// going on then; gives up after ten seconds.
void when_shown(std::function<QDialog*()> find, std::function<void(QDialog*)> act) {
  // Has no parent and outlives this call; the callback deletes it once the dialog has come or the
  // wait is over.
  auto* poll = new QTimer;
  // Shared with the callback, which still counts after this function has returned.
  auto waited = std::make_shared<int>(0);
  QObject::connect(poll, &QTimer::timeout, [poll, waited, find, act] {
    QDialog* d = find();
    // The count goes up just on ticks without a visible dialog: 1000 ticks of 10 ms make the ten
    // seconds. A dialog that exists but is hidden counts as not yet there.
    if ((!d || !d->isVisible()) && ++*waited < 1000) return;
    // Stopped before act runs, as act may spin the event loop and a further tick would then act on
    // the dialog a second time.
    poll->stop();
    poll->deleteLater();
    if (d && d->isVisible())
      act(d);
    else
      ADD_FAILURE() << "no dialog came";
  });
  poll->start(10);
}

// The visible folder chooser or file-open dialog over the options dialog.
QDialog* chooser(TToolForm* d, QFileDialog::FileMode mode) {
  // Visibility and mode are both tested, so a hidden dialog, or the one of the other button, is
  // passed over.
  for (auto* c : d->findChildren<QFileDialog*>())
    if (c->isVisible() && c->fileMode() == mode) return c;
  // Null tells when_shown to keep polling.
  return nullptr;
}

// Fixture that starts every test from the same picture and label position, and offers the two ways
// to run the dialog: unshown, or by the menu command.
class OptionsDialog : public testing_support::PictureWindowTest {
 protected:
  void SetUp() override {
    PictureWindowTest::SetUp();
    // The 40 by 30 size comes back as the main form's size after an apply, which is how a test can
    // tell that the apply ran.
    holder.ImageFileName = picture("a.bmp", 40, 30);
    // No edit on the dialog shows this value; 7 is there to prove that it is carried through a
    // load and a store.
    holder.LabelPosition = 7;
    // checkRandomFile shows the opposite of this flag: false here gives a checked box and an
    // enabled file row.
    holder.RandomImage = false;
  }
  // A dialog as menuOptionClick makes it, after its first tick, not yet shown.
  std::unique_ptr<TToolForm> loaded_dialog() {
    auto d = std::make_unique<TToolForm>(form.get());
    // LoadOptions and StoreOptions take no argument, so the pointer must be set before the first
    // tick or a direct call can work on this dialog.
    ToolForm = d.get();
    // The timer switched off is the sign that the tick has run. The wait processes events, without
    // which the tick could not arrive.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !d->Timer->Enabled(); }));
    return d;
  }
  // Runs the options command; body runs inside the dialog's modal run, after its
  // first tick. Returns once the command has returned.
  void run_options(const std::function<void(TToolForm*)>& body) {
    // An ASSERT inside the lambda leaves just the lambda, not the test. This flag stays false
    // then, so the check after the command still reports that body did not run.
    bool ran = false;
    // Queued before the command, because menuOptionClick blocks in the dialog's modal run; the
    // event loop of that run is what delivers this call.
    QTimer::singleShot(0, [&] {
      TToolForm* d = ToolForm;
      ASSERT_NE(d, nullptr);
      ASSERT_TRUE(QTest::qWaitFor([&] { return !d->Timer->Enabled(); }));
      ran = true;
      body(d);
      // A body that leaves the dialog open would keep menuOptionClick from returning and hang the
      // test. ToolForm is read again since body may have closed the dialog.
      if (ToolForm && ToolForm->isVisible()) ToolForm->reject();
    });
    form->menuOptionClick();
    EXPECT_TRUE(ran);
    EXPECT_EQ(ToolForm, nullptr);
    // A plain pass of events may leave deferred deletions waiting, so they are flushed here and
    // widgets of this run do not linger into the next one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
};

}  // namespace

// Before its first tick the dialog holds placeholders, such as the text "ImageFolder" in the edit
// of that name. The test pins them down so that others can tell loaded settings from design
// values.
TEST_F(OptionsDialog, DesignBeforeTheFirstTick) {
  TToolForm d(form.get());
  ToolForm = &d;
  d.Timer->SetEnabled(false);  // hold the tick to see the design values
  EXPECT_EQ(d.windowTitle(), QString::fromUtf8("ｵﾌﾟｼｮﾝ設定"));
  EXPECT_EQ(d.size(), QSize(506, 406));
  // Equal minimum and maximum sizes make the window impossible to resize.
  EXPECT_EQ(d.minimumSize(), d.maximumSize());
  const auto flags = d.windowFlags();
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_TRUE(flags & Qt::WindowContextHelpButtonHint);
  EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  EXPECT_EQ(d.font().family(), QString::fromUtf8("ＭＳ Ｐゴシック"));
  EXPECT_EQ(d.font().pointSize(), 9);

  struct Place {
    QWidget* w;
    QRect bounds;
  } places[] = {
      {d.btnOK, {416, 8, 81, 25}},          {d.btnAbout, {416, 368, 81, 25}},
      {d.ImageOption, {8, 64, 393, 97}},    {d.LabelOption, {8, 240, 393, 153}},
      {d.Options, {8, 8, 393, 49}},         {d.TimerOption, {8, 168, 393, 65}},
      {d.MemorialDate, {72, 16, 177, 20}},  {d.ImageFolder, {56, 18, 241, 20}},
      {d.btnFile, {304, 48, 81, 25}},       {d.UpDown, {201, 16, 15, 20}},
      {d.TimerInterval, {64, 16, 137, 20}}, {d.labelReachMessageExamine, {64, 120, 233, 25}},
  };
  for (const auto& p : places) {
    // Left and top as designed; a control may grow where its text needs room.
    EXPECT_EQ(p.w->pos(), p.bounds.topLeft()) << p.w->metaObject()->className();
    EXPECT_GE(p.w->width(), p.bounds.width());
    EXPECT_GE(p.w->height(), p.bounds.height());
  }
  EXPECT_EQ(d.ImageOption->title(), QString::fromUtf8("ｲﾒｰｼﾞ設定(&I)"));
  EXPECT_EQ(d.btnAbout->text(), QString::fromUtf8("情報(&A)..."));
  EXPECT_EQ(d.MemorialDate->toolTip(), QString::fromUtf8("ｶｳﾝﾄ用の日付の指定"));
  EXPECT_EQ(d.ReachMessage->toolTip(), QString::fromUtf8("当日におけるﾒｯｾｰｼﾞのﾃｷｽﾄを指定"));
  EXPECT_TRUE(d.btnOK->isDefault());
  // The dialog is not shown, so isVisible() would be false for any child; isVisibleTo() asks
  // whether the label would appear along with the dialog.
  EXPECT_FALSE(d.FontOptionLabel->isVisibleTo(&d));

  EXPECT_EQ(d.ImageFolder->text(), QStringLiteral("ImageFolder"));
  EXPECT_EQ(d.ImageFileName->text(), QStringLiteral("ImageFileName"));
  EXPECT_EQ(d.LabelText->text(), QStringLiteral("LabelText"));
  EXPECT_EQ(d.ReachMessage->text(), QStringLiteral("ReachMessage"));
  EXPECT_EQ(d.PastMessage->text(), QStringLiteral("PastMessage"));
  EXPECT_EQ(d.TimerInterval->text(), QStringLiteral("0"));
  // Dates are day numbers counted from 30 December 1899, so 36281 is 1 May 1999. The settings
  // start at 36291, ten days later, which keeps the two apart.
  EXPECT_EQ(d.MemorialDate->Date(), 36281);
  for (QCheckBox* c : {d.checkRealtime, d.checkRandomFile, d.checkTimer}) EXPECT_FALSE(c->isChecked());
  // Follows from checkRandomFile being clear in the design: the file row is enabled by that box.
  for (QWidget* w : std::initializer_list<QWidget*>{d.labelFileName, d.ImageFileName, d.btnFile})
    EXPECT_FALSE(w->isEnabled());
}

// The first tick is posted work, which waits while a decoding holds the thread: a dialog opened
// then is on screen before its tick, and must show and store the settings, never its design.
TEST_F(OptionsDialog, OpenedWhileADecodingHoldsTheThreadItHoldsTheSettings) {
  // A full copy taken before the dialog opens, because OK writes into holder itself and would
  // leave nothing to compare with.
  const TMainForm before = holder;
  bool ran = false;
  QTimer::singleShot(0, [&] {
    TToolForm* d = ToolForm;
    ASSERT_NE(d, nullptr);
    ran = true;
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(d->Timer->Enabled() || d->loaded());  // the tick may still wait
    EXPECT_EQ(d->ImageFolder->text(), qstr(holder.ImageFolder));
    EXPECT_EQ(d->LabelText->text(), qstr(holder.LabelText));
    // The design shows 0 here and 36281 as the date, so 30 and 36291 can come just from the
    // settings.
    EXPECT_EQ(d->TimerInterval->text(), QStringLiteral("30"));
    EXPECT_EQ(d->MemorialDate->Date(), 36291);
    d->btnOK->click();
  });
  {
    // The scope has to enclose the whole command, as the modal run and the body queued above both
    // happen inside menuOptionClick.
    gui::BusyScope decoding;
    form->menuOptionClick();
  }
  ASSERT_TRUE(ran);
  EXPECT_EQ(holder.ImageFolder, before.ImageFolder);
  EXPECT_EQ(holder.ImageFileName, before.ImageFileName);
  EXPECT_EQ(holder.LabelText, before.LabelText);
  EXPECT_EQ(holder.MessageText, before.MessageText);
  EXPECT_EQ(holder.PastMessageText, before.PastMessageText);
  EXPECT_EQ(holder.AutoChangeInterval, 30);
  EXPECT_EQ(holder.MemorialDate.Date(), 36291);

  // A dialog closed with OK before its controls ever held the settings stores nothing.
  TToolForm d(form.get());
  ToolForm = &d;
  // Holding the tick keeps the controls at their placeholders, so a store at accept() would show
  // up as "ImageFolder" in the settings.
  d.Timer->SetEnabled(false);
  d.accept();
  EXPECT_EQ(holder.ImageFolder, before.ImageFolder);
  EXPECT_EQ(holder.LabelText, before.LabelText);
  ToolForm = nullptr;
}

// Makes one round trip: settings into the controls, each control changed, then back by
// StoreOptions. The values set here differ from the usual ones, so a field left out of either
// direction shows.
TEST_F(OptionsDialog, CopyInAndCopyOut) {
  holder.FontOptionLabel.Font.SetName(sj("ＭＳ 明朝"));
  holder.FontOptionLabel.Font.Size = 14;
  holder.FontOptionLabel.Font.Color = 0x0000FF;
  holder.FontOptionLabel.Font.Style = fsBold | fsUnderline;
  holder.RealtimeWatch = true;
  holder.AutoChange = true;
  holder.AutoChangeInterval = -5;
  holder.FontOptionLabel.Left = 33;
  auto d = loaded_dialog();

  // Ties an edit to the holder string it stands for. Since value is a pointer, the same table
  // serves the check after loading and, with typed, the one after storing.
  struct Field {
    QLineEdit* edit;
    std::string* value;
    const char* typed;
  } fields[] = {
      {d->ImageFolder, &holder.ImageFolder, "/tmp/画像 ﾌｫﾙﾀﾞ/"},
      {d->ImageFileName, &holder.ImageFileName, "/tmp/x.jpg"},
      {d->LabelText, &holder.LabelText, "あと%d日"},
      {d->ReachMessage, &holder.MessageText, "今日だ"},
      {d->PastMessage, &holder.PastMessageText, "%d日たった"},
  };
  for (const auto& f : fields) EXPECT_EQ(gui::sjstr(f.edit->text()), *f.value);
  EXPECT_EQ(d->EditedFont.Name(), sj("ＭＳ 明朝"));
  EXPECT_EQ(d->EditedFont.Size, 14);
  EXPECT_EQ(d->EditedFont.Color, 0x0000FF);
  EXPECT_EQ(d->EditedFont.Style, fsBold | fsUnderline);
  EXPECT_EQ(d->MemorialDate->Date(), 36291);
  EXPECT_TRUE(d->checkRandomFile->isChecked());  // RandomImage clear
  EXPECT_TRUE(d->checkRealtime->isChecked());
  EXPECT_TRUE(d->checkTimer->isChecked());
  EXPECT_EQ(d->TimerInterval->text(), QStringLiteral("-5"));
  // Keeps LabelPosition while the dialog is open; the store writes it back, so holder still has 7
  // at the end.
  EXPECT_EQ(d->CarriedLabelPosition, 7);

  for (const auto& f : fields) f.edit->setText(QString::fromUtf8(f.typed));
  d->MemorialDate->SetDate(40000);
  d->checkRandomFile->setChecked(false);
  d->checkRealtime->setChecked(false);
  d->checkTimer->setChecked(false);
  // A leading dollar sign means hexadecimal: 1 * 16 + 14 gives the 30 expected below.
  d->TimerInterval->setText(QStringLiteral("$1E"));
  // Changes the dialog's own font directly, as a choice made through the font button would.
  d->EditedFont.Size = 20;
  StoreOptions();
  for (const auto& f : fields) EXPECT_EQ(*f.value, sj(f.typed));
  EXPECT_EQ(holder.MemorialDate.Date(), 40000);
  EXPECT_TRUE(holder.RandomImage);
  EXPECT_FALSE(holder.RealtimeWatch);
  EXPECT_FALSE(holder.AutoChange);
  EXPECT_EQ(holder.AutoChangeInterval, 30);
  EXPECT_EQ(holder.FontOptionLabel.Font.Size, 20);
  EXPECT_EQ(holder.FontOptionLabel.Font.Style, fsBold | fsUnderline);
  EXPECT_EQ(holder.LabelPosition, 7);
  EXPECT_EQ(holder.FontOptionLabel.Left, 33);  // the message position is not the dialog's
  ToolForm = nullptr;
}

TEST_F(OptionsDialog, TextsOutsideShiftJisComeBackUnchanged) {
  auto d = loaded_dialog();
  const QString typed = QString::fromUtf8("Café ☃ 𠮷野家 ①");
  // Round trips the text through the conversion alone first. If that already loses characters, the
  // dialog could not keep them either, and the test would blame the wrong code.
  if (qstr(gui::sjstr(typed)) != typed) GTEST_SKIP() << "the screen text conversion is not lossless in this build";
  d->LabelText->setText(typed);
  d->ImageFolder->setText(typed);
  StoreOptions();
  // Emptied so that the texts checked below must have come out of holder and are not simply what
  // was typed.
  d->LabelText->clear();
  d->ImageFolder->clear();
  LoadOptions();
  EXPECT_EQ(d->LabelText->text(), typed);
  EXPECT_EQ(d->ImageFolder->text(), typed);
  ToolForm = nullptr;
}

TEST_F(OptionsDialog, EnablingRulesFollowTheCheckBoxes) {
  holder.RandomImage = true;
  holder.AutoChange = false;
  auto d = loaded_dialog();
  // Adds up three flags, so 3 means the whole row is enabled and 0 that none of it is; 1 or 2
  // would be a row only partly switched, and fails either check.
  auto file_row = [&] {
    return d->labelFileName->isEnabled() + d->ImageFileName->isEnabled() + d->btnFile->isEnabled();
  };
  auto timer_row = [&] {
    return d->labelTimerInterval->isEnabled() + d->TimerInterval->isEnabled() + d->UpDown->isEnabled();
  };
  EXPECT_EQ(file_row(), 0);
  EXPECT_EQ(timer_row(), 0);
  d->checkRandomFile->setChecked(true);
  EXPECT_EQ(file_row(), 3);
  d->checkTimer->setChecked(true);
  EXPECT_EQ(timer_row(), 3);
  d->checkRandomFile->setChecked(false);
  EXPECT_EQ(file_row(), 0);
  EXPECT_TRUE(d->ImageFolder->isEnabled() && d->btnBrowse->isEnabled());  // the folder row always
  // checkTimer is still checked at this point, so the load really changes the box and the handler
  // has a change to react to.
  holder.AutoChange = false;
  LoadOptions();  // the program setting a box runs its handler too
  EXPECT_EQ(timer_row(), 0);
  ToolForm = nullptr;
}

// Fixes the grammar of the interval text. Leading blanks, a sign, leading zeros and $ hexadecimal
// are taken; trailing blanks, separators, fractions, full-width digits and a sign before $ are
// refused. 2147483648 fails as one more than a signed 32-bit number can hold.
TEST_F(OptionsDialog, IntervalTexts) {
  struct Case {
    const char* text;
    // Empty when the text must be refused; 0 is a valid stored value, so it could not serve as
    // that mark.
    std::optional<std::int32_t> stored;
  } cases[] = {
      {" 30", 30},  {"+30", 30},  {"030", 30},  {"$1E", 30},        {"-5", -5},    {"20000", 20000}, {"0", 0},
      {"", {}},     {"   ", {}},  {"abc", {}},  {"30 ", {}},        {"1,000", {}}, {"1.5", {}},      {"$", {}},
      {"-$1E", {}}, {"３０", {}}, {"3\t0", {}}, {"2147483648", {}}, {"\x01", {}},
  };
  auto d = loaded_dialog();
  for (const auto& c : cases) {
    // No case stores 77, so finding it afterwards proves that a refused text left the interval
    // alone, and a stored one really replaced it.
    holder.AutoChangeInterval = 77;
    d->TimerInterval->setText(QString::fromUtf8(c.text));
    if (c.stored) {
      StoreOptions();
      EXPECT_EQ(holder.AutoChangeInterval, *c.stored) << c.text;
    } else {
      // The text as typed, through the one screen-text conversion (controls travel escaped).
      EXPECT_ERROR(StoreOptions(), sj("'") + gui::sjstr(QString::fromUtf8(c.text)) + sj("' は整数ではありません"))
          << c.text;
      EXPECT_EQ(holder.AutoChangeInterval, 77);
    }
  }
  // A very long number must end in the ordinary error type too; its message is not compared.
  d->TimerInterval->setText(QString(5000, QLatin1Char('9')));
  EXPECT_THROW(StoreOptions(), base::Error);
  ToolForm = nullptr;
}

TEST_F(OptionsDialog, OkWithoutChangesStoresTheSameAndApplies) {
  holder.AutoChange = true;
  const TMainForm before = holder;
  run_options([&](TToolForm* d) {
    EXPECT_FALSE(form->ApplyITimer->Enabled());  // paused while the dialog is open
    EXPECT_TRUE(d->isVisible());
    // The second half allows for a window that is not active, where no widget of the application
    // has the focus.
    EXPECT_TRUE(d->btnOK->hasFocus() || QApplication::focusWidget() == nullptr);
    d->btnOK->click();
    EXPECT_FALSE(d->isVisible());
  });
  EXPECT_EQ(holder.ImageFolder, before.ImageFolder);
  EXPECT_EQ(holder.ImageFileName, before.ImageFileName);
  EXPECT_EQ(holder.LabelText, before.LabelText);
  EXPECT_EQ(holder.MemorialDate.Date(), before.MemorialDate.Date());
  EXPECT_EQ(holder.AutoChangeInterval, 30);
  EXPECT_EQ(holder.LabelPosition, 7);
  EXPECT_EQ(holder.FontOptionLabel.Font.Name(), before.FontOptionLabel.Font.Name());
  EXPECT_EQ(form->size(), QSize(40, 30));  // the apply ran
  // The caption is LabelText with %d replaced by the days left until MemorialDate, ten in this
  // setup.
  EXPECT_EQ(form->MessageLabel->Caption(), sj("残り10日"));
  EXPECT_TRUE(form->ApplyITimer->Enabled());
}

// A failed OK is not rolled back. The text and the AutoChange flag are copied out before the
// interval "abc" is refused, so they stay stored whichever way the dialog is then closed, while
// the interval keeps its 30.
TEST_F(OptionsDialog, CancelEscAndCloseAfterAFailedOkKeepWhatWasStored) {
  struct Way {
    const char* name;
    std::function<void(TToolForm*)> close;
  } ways[] = {
      {"Cancel", [](TToolForm* d) { d->btnCancel->click(); }},
      {"Esc", [](TToolForm* d) { QTest::keyClick(d, Qt::Key_Escape); }},
      {"close box", [](TToolForm* d) { d->close(); }},
  };
  // The settings are put back on each pass, because the pass before has left its changed text and
  // a cleared AutoChange in holder.
  for (const auto& way : ways) {
    holder.AutoChange = true;
    holder.AutoChangeInterval = 30;
    holder.LabelText = sj("残り%d日");
    // Brings the caption and the interval timer in line with the reset settings; without it the
    // caption checks below would see what an earlier pass left.
    form->apply_and_wait();
    run_options([&](TToolForm* d) {
      d->LabelText->setText(QString::fromUtf8("あと%d日"));
      d->checkTimer->setChecked(false);
      d->TimerInterval->setText(QStringLiteral("abc"));
      // The report ends in a full stop that the error text itself lacks, as the message expected
      // in IntervalTexts shows.
      EXPECT_EQ(press_ok_expecting_report(d), QString::fromUtf8("'abc' は整数ではありません.")) << way.name;
      EXPECT_TRUE(d->isVisible());
      EXPECT_EQ(d->ModalResult(), gui::mrNone);
      EXPECT_EQ(d->TimerInterval->text(), QStringLiteral("abc"));  // what the user typed stays
      EXPECT_FALSE(form->ApplyITimer->Enabled());
      EXPECT_EQ(form->MessageLabel->Caption(), sj("残り10日"));  // no apply yet
      way.close(d);
      EXPECT_FALSE(d->isVisible()) << way.name;
    });
    EXPECT_EQ(holder.LabelText, sj("あと%d日")) << way.name;
    EXPECT_FALSE(holder.AutoChange);
    EXPECT_EQ(holder.AutoChangeInterval, 30);
    EXPECT_FALSE(form->ApplyITimer->Enabled());  // resumed by the stored AutoChange
    // The new label text is stored but not applied: leaving without a successful OK leaves the
    // main form's caption as it was.
    EXPECT_EQ(form->MessageLabel->Caption(), sj("残り10日"));
  }
}

// The cases fail at three points of an OK. Day zero stops the copy-out before AutoChange is
// stored; a bad picture stops the apply before the interval timer starts; a bad message format
// stops it after that. The two flags of a case tell these points apart.
TEST_F(OptionsDialog, FailuresKeepTheDialogOpenWithTheirTimerState) {
  const QString missing = qstr(dir.file("missing.jpg"));
  struct Case {
    const char* name;
    std::function<void(TToolForm*)> edit;
    QString report;            // empty: any report
    bool copied_out;           // the whole copy-out was done before the failure
    bool interval_timer_runs;  // while the dialog is still open
  } cases[] = {
      {"missing picture", [&](TToolForm* d) { d->ImageFileName->setText(missing); },
       QString::fromUtf8("ﾌｧｲﾙ %1 は開けません.").arg(missing), true, false},
      {"picture of another type", [&](TToolForm* d) { d->ImageFileName->setText(qstr(picture("p.png", 1, 1))); },
       QString::fromUtf8("拡張子 .png の画像形式は処理できません."), true, false},
      {"message format", [](TToolForm* d) { d->LabelText->setText(QStringLiteral("%s")); }, QString(), true, true},
      // The picker offers 30 December 1899, which the holder's date rule refuses.
      {"day zero", [](TToolForm* d) { d->MemorialDate->SetDate(0); },
       QString::fromUtf8("この日付を設定するには ShowCheckbox ﾓｰﾄﾞになっている必要があります。."), false, false},
  };
  for (const auto& c : cases) {
    // Starts cleared while the dialog's box is set to checked, so AutoChange is true later just
    // when the copy-out got that far. The interval works the same way with 30 and 5.
    holder.AutoChange = false;
    holder.AutoChangeInterval = 30;
    holder.LabelText = sj("残り%d日");
    // Needed on each pass, as the picture cases leave their unusable file name stored in holder.
    holder.ImageFileName = dir.file("a.bmp");
    run_options([&](TToolForm* d) {
      d->checkTimer->setChecked(true);
      d->TimerInterval->setText(QStringLiteral("5"));
      c.edit(d);
      const QString report = press_ok_expecting_report(d);
      if (c.report.isEmpty())
        EXPECT_FALSE(report.isEmpty()) << c.name;
      else
        EXPECT_EQ(report, c.report) << c.name;
      EXPECT_TRUE(d->isVisible()) << c.name;
      EXPECT_EQ(holder.AutoChange, c.copied_out) << c.name;
      EXPECT_EQ(holder.AutoChangeInterval, c.copied_out ? 5 : 30);
      EXPECT_EQ(form->ApplyITimer->Enabled(), c.interval_timer_runs) << c.name;
      d->btnCancel->click();
    });
    // For a bad picture this differs from the state while the dialog was open: the timer is off
    // after the failed OK, then runs once the dialog is closed, because AutoChange was stored as
    // true.
    EXPECT_EQ(form->ApplyITimer->Enabled(), c.copied_out) << c.name;  // by the stored AutoChange
    // Holds for day zero as well, since the refused date leaves the earlier one in place.
    EXPECT_EQ(holder.MemorialDate.Date(), 36291);
  }
}

TEST_F(OptionsDialog, CorrectedOkClosesAndWarningsDoNotKeepItOpen) {
  run_options([&](TToolForm* d) {
    d->LabelText->setText(QStringLiteral("%s"));
    EXPECT_FALSE(press_ok_expecting_report(d).isEmpty());
    EXPECT_TRUE(d->isVisible());
    d->LabelText->setText(QString::fromUtf8("残り%d日!"));
    d->checkRandomFile->setChecked(false);  // random from a folder without pictures
    d->ImageFolder->setText(qstr(dir.file("empty")));
    d->btnOK->click();
    EXPECT_FALSE(d->isVisible());
  });
  // The lack of pictures arrives as a warning and not as a failure, so the dialog closes and the
  // new message is still applied.
  ASSERT_EQ(warnings.messages.size(), 1u);
  EXPECT_EQ(warnings.messages[0], sj("読み込む画像がありません。"));
  EXPECT_EQ(form->MessageLabel->Caption(), sj("残り10日!"));
}

TEST_F(OptionsDialog, OneDialogAtATime) {
  int dialogs = 0;
  run_options([&](TToolForm*) {
    // Called from inside the first dialog's modal run. Were it to open a second dialog, this call
    // would block and the count below would be 2.
    form->menuOptionClick();  // returns at once
    for (QWidget* w : QApplication::topLevelWidgets()) dialogs += qobject_cast<TToolForm*>(w) && w->isVisible();
  });
  EXPECT_EQ(dialogs, 1);
}

TEST_F(OptionsDialog, KeyboardOrderAndMnemonics) {
  holder.AutoChange = true;  // every row enabled
  run_options([&](TToolForm* d) {
    d->activateWindow();
    // Tab and Alt keys move the focus just in an active window, so the rest of the body makes no
    // sense without it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(d));
    EXPECT_EQ(QApplication::focusWidget(), d->btnOK);
    // Starts after btnOK, which has the focus at first, and ends with it again, so the 16 Tab
    // presses make one full circle. Disabled controls would drop out of the circle, hence both
    // rows are enabled.
    const QWidget* order[] = {d->btnCancel,       d->btnAbout,      d->ImageFolder,   d->btnBrowse,
                              d->checkRandomFile, d->ImageFileName, d->btnFile,       d->LabelText,
                              d->btnFont,         d->ReachMessage,  d->PastMessage,   d->MemorialDate,
                              d->checkRealtime,   d->checkTimer,    d->TimerInterval, d->btnOK};
    for (const QWidget* next : order) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      const QWidget* f = QApplication::focusWidget();
      // The date picker's edit line takes the focus for it.
      EXPECT_TRUE(f == next || (f && f->parentWidget() == next)) << next->metaObject()->className();
    }

    struct Mnemonic {
      Qt::Key key;
      QWidget* focus;  // nullptr: the focus stays where it was
    } mnemonics[] = {
        {Qt::Key_D, d->ImageFolder},  {Qt::Key_F, d->ImageFileName}, {Qt::Key_M, d->LabelText},
        {Qt::Key_R, d->ReachMessage}, {Qt::Key_I, d->ImageFolder},   {Qt::Key_L, d->LabelText},
        {Qt::Key_O, d->MemorialDate}, {Qt::Key_T, d->checkTimer},    {Qt::Key_X, nullptr},
        {Qt::Key_P, nullptr},
    };
    for (const auto& m : mnemonics) {
      // The focus goes back to Cancel before each key; otherwise a mnemonic that does nothing
      // could pass because the key before it had already put the focus there.
      d->btnCancel->setFocus();
      QTest::keyClick(d->btnCancel, m.key, Qt::AltModifier);
      QWidget* expected = m.focus ? m.focus : d->btnCancel;
      QWidget* f = QApplication::focusWidget();
      EXPECT_TRUE(f == expected || (f && f->parentWidget() == expected)) << QTest::toString(QKeySequence(m.key));
    }
    // A mnemonic that focuses nothing (no control, or a disabled one) types nothing into the
    // edit that has the focus.
    d->checkRandomFile->setChecked(false);
    // P and X belong to no control here, and F belongs to the file name, whose row has just been
    // disabled.
    for (QLineEdit* edit : {d->PastMessage, d->LabelText}) {
      for (Qt::Key key : {Qt::Key_P, Qt::Key_X, Qt::Key_F}) {
        edit->setText(QStringLiteral("kept"));
        edit->setFocus();
        // With everything selected, a single typed letter would replace the whole text, so even
        // one stray character shows.
        edit->selectAll();
        QTest::keyClick(edit, key, Qt::AltModifier);
        EXPECT_EQ(edit->text(), QStringLiteral("kept")) << QTest::toString(QKeySequence(key));
        EXPECT_EQ(QApplication::focusWidget(), edit);
      }
    }
    d->checkRandomFile->setChecked(true);

    // A group box's mnemonic goes to its first control even after another had the focus.
    d->btnBrowse->setFocus();
    d->btnCancel->setFocus();
    QTest::keyClick(d->btnCancel, Qt::Key_I, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), d->ImageFolder);

    bool about_seen = false;
    // Armed before Alt+A is sent, because the about window runs modally and has to be closed from
    // within its own run.
    when_shown([] { return AboutForm; },
               [&](QDialog* about) {
                 about_seen = true;
                 about->reject();
               });
    QTest::keyClick(d->btnCancel, Qt::Key_A, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return about_seen; }));
    EXPECT_TRUE(d->isVisible());
  });
}

TEST_F(OptionsDialog, FolderButtonKeepsTheTextOnCancel) {
  run_options([&](TToolForm* d) {
    const QString typed = QString::fromUtf8("/no/such/ﾌｫﾙﾀﾞ/");
    // The folder does not exist and ends in a slash, so any tidying of the path on cancel would
    // change the text.
    d->ImageFolder->setText(typed);
    when_shown([d] { return chooser(d, QFileDialog::Directory); },
               [](QDialog* c) {
                 EXPECT_EQ(c->windowTitle(), QString::fromUtf8("ｲﾒｰｼﾞを読み込むﾌｫﾙﾀﾞを指定してください。"));
                 EXPECT_TRUE(c->isModal());
                 c->reject();
               });
    d->btnBrowse->click();
    EXPECT_EQ(d->ImageFolder->text(), typed);

    // Chosen: the folder as the file system names it, the start folder preselected.
    d->ImageFolder->setText(qstr(dir.path()));
    // Accepts without choosing anything, so the result can be right just when the chooser opened
    // on the folder in the edit.
    when_shown([d] { return chooser(d, QFileDialog::Directory); }, [](QDialog* c) { c->accept(); });
    d->btnBrowse->click();
    EXPECT_EQ(d->ImageFolder->text(), qstr(dir.path()));
  });
}

TEST_F(OptionsDialog, FileButtonStartsInTheFolderAndOffersTheLastName) {
  run_options([&](TToolForm* d) {
    // The same dialog widget serves all three steps, which is how a name taken in one step can be
    // offered in the next.
    QFileDialog* open = d->OpenDialog->widget();
    d->ImageFolder->setText(qstr(dir.path()));
    // The steps build on each other. A name without a file is accepted, then offered with its full
    // path; cancelling there changes nothing, so the third step is offered the same path again.
    struct Step {
      QString typed;    // typed into the name box; empty: cancel
      QString offered;  // what the name box shows when it opens
    } steps[] = {
        {QStringLiteral("nothing-here.jpg"), QString()},
        {QString(), qstr(dir.file("nothing-here.jpg"))},
        {QStringLiteral("p.png"), qstr(dir.file("nothing-here.jpg"))},
    };
    picture("p.png", 1, 1);
    for (const auto& s : steps) {
      when_shown([open] { return open; },
                 [&](QDialog*) {
                   EXPECT_EQ(open->windowTitle(), QString::fromUtf8("画像ﾌｧｲﾙの指定"));
                   EXPECT_EQ(open->directory().absolutePath(), qstr(dir.path()));
                   EXPECT_EQ(open->selectedNameFilter(), QString::fromUtf8("画像ﾌｧｲﾙ (*.jpg; *.bmp)"));
                   // This is the object name that Qt's own file dialog gives its name box; a
                   // native platform dialog would have no such child.
                   auto* name_box = open->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                   ASSERT_NE(name_box, nullptr);
                   EXPECT_EQ(name_box->text(), s.offered);
                   if (s.typed.isEmpty()) {
                     open->reject();
                     return;
                   }
                   name_box->setText(s.typed);
                   // QFileDialog declares its accept() protected, so the call goes through the
                   // base class; being virtual, it still runs the file dialog's version.
                   static_cast<QDialog*>(open)->accept();
                 });
      const QString before = d->ImageFileName->text();
      // A disabled button ignores click(), so the file row has to be enabled first.
      d->checkRandomFile->setChecked(true);
      d->btnFile->click();
      EXPECT_EQ(d->ImageFileName->text(), s.typed.isEmpty() ? before : qstr(dir.file(gui::sjstr(s.typed))));
    }
    EXPECT_EQ(open->nameFilters().size(), 2);
    // The PNG is taken by the dialog and fails at OK.
    EXPECT_EQ(press_ok_expecting_report(d), QString::fromUtf8("拡張子 .png の画像形式は処理できません."));
    EXPECT_TRUE(d->isVisible());
  });
}

TEST_F(OptionsDialog, FontButtonEditsACopy) {
  // The top bit is set, so the literal does not fit a signed 32-bit number and needs the cast.
  // Such a value must come through the font dialog unchanged.
  holder.FontOptionLabel.Font.Color = static_cast<std::int32_t>(0x80000008);
  run_options([&](TToolForm* d) {
    when_shown([d] { return d->findChild<QFontDialog*>(); },
               [](QDialog* dialog) {
                 auto* fd = static_cast<QFontDialog*>(dialog);
                 // Starts from the font on show and changes size and strikeout alone, so any other
                 // difference afterwards would come from the code that takes the choice over.
                 QFont f = fd->currentFont();
                 f.setPointSize(31);
                 f.setStrikeOut(true);
                 fd->setCurrentFont(f);
                 fd->accept();
               });
    d->btnFont->click();
    EXPECT_EQ(d->EditedFont.Size, 31);
    EXPECT_EQ(d->EditedFont.Style & fsStrikeOut, fsStrikeOut);
    EXPECT_EQ(d->EditedFont.Name(), TFont::DefaultName());                  // face left alone
    EXPECT_EQ(d->EditedFont.Color, static_cast<std::int32_t>(0x80000008));  // colour left alone
    EXPECT_EQ(holder.FontOptionLabel.Font.Size, 9);                         // nothing reaches the holder before OK

    when_shown([d] { return d->findChild<QFontDialog*>(); },
               [](QDialog* dialog) {
                 auto* fd = static_cast<QFontDialog*>(dialog);
                 EXPECT_EQ(fd->currentFont().pointSize(), 31);  // starts on the edited font
                 fd->reject();
               });
    d->btnFont->click();
    EXPECT_EQ(d->EditedFont.Size, 31);
    d->btnOK->click();
  });
  EXPECT_EQ(holder.FontOptionLabel.Font.Size, 31);
  // Compared as a whole and not by mask: the choice must not add any other style bit.
  EXPECT_EQ(holder.FontOptionLabel.Font.Style, fsStrikeOut);
}

// A request to end the session comes while two modal runs are nested, the file dialog inside the
// options dialog, and both have to unwind.
TEST_F(OptionsDialog, SessionEndClosesTheDialogAndItsChooser) {
  run_options([&](TToolForm* d) {
    d->checkRandomFile->setChecked(true);
    // The application turns the signal into an end request; the default action would kill the test
    // process.
    when_shown([d] { return d->OpenDialog->widget(); }, [](QDialog*) { raise(SIGTERM); });
    d->btnFile->click();
    EXPECT_FALSE(d->OpenDialog->widget()->isVisible());
    // The file dialog is gone by the time click() returns, but the options dialog may need further
    // events before it closes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !d->isVisible(); }));
  });
  EXPECT_EQ(holder.AutoChangeInterval, 30);
  // The request is kept in the one application object shared by all tests, so it would carry over
  // into the next one.
  gui::Application::instance().clear_end_request();
}

// Covers face names a font choice may bring: an empty one becomes the default face, 200 letters
// are cut to 31, a plain name is kept as it is. Size, colour and style pass through unchanged.
TEST(FontChoice, FaceNamesFollowTheHoldersRule) {
  struct Case {
    QString face;
    std::string stored;
  } cases[] = {
      {QString(), TFont::DefaultName()},
      {QString(200, QLatin1Char('F')), std::string(31, 'F')},
      {QString::fromUtf8("IPAPGothic"), "IPAPGothic"},
      {QString::fromUtf8("ＭＳ Ｐゴシック"), TFont::DefaultName()},
  };
  for (const auto& c : cases) {
    TFont font;
    // The choice made below names no character set, so the one set here must survive it.
    font.SetCharset(128);
    TakeFontChoice(font, gui::FontChoice{c.face, 72, 0x00FF00, fsItalic});
    EXPECT_EQ(font.Name(), c.stored) << c.face.size();
    EXPECT_EQ(font.Size, 72);
    EXPECT_EQ(font.Color, 0x00FF00);
    EXPECT_EQ(font.Style, fsItalic);
    EXPECT_EQ(font.Charset(), 128);
  }
}
