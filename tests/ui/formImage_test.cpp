#include "ui/formImage.h"

#include <gtest/gtest.h>
#include <qpa/qwindowsysteminterface.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPaintEvent>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/cp932.h"
#include "base/error.h"
#include "core/unitCommon.h"
#include "gui/application.h"
#include "gui/busy.h"
#include "gui/dialog.h"
#include "gui/label.h"
#include "gui/message_box.h"
#include "gui/picture_control.h"
#include "gui/timer.h"
#include "picture/picture.h"
#include "platform/paths.h"
#include "settings/formMain.h"
#include "support/holder.h"
#include "support/offscreen_screens.h"
#include "support/picture_window.h"
#include "support/pictures.h"
#include "support/test_support.h"
#include "ui/formAbout.h"
#include "ui/formProgress.h"
#include "ui/formTool.h"

using base::sj;

namespace {

using PictureWindow = testing_support::PictureWindowTest;

}  // namespace

TEST_F(PictureWindow, LayoutBeforeTheFirstTick) {
  EXPECT_EQ(form->geometry(), QRect(102, 112, 121, 122));
  EXPECT_EQ(form->MessageLabel->pos(), QPoint(16, 16));
  EXPECT_EQ(form->MessageLabel->Caption(), "MessageLabel");
  EXPECT_TRUE(form->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(form->windowTitle(), QString::fromUtf8("ポムリカ for Windows (test)"));
  const auto items = form->PopupMenu->actions();
  ASSERT_EQ(items.size(), 6);
  EXPECT_EQ(items[0]->text(), QString::fromUtf8("ｵﾌﾟｼｮﾝ設定(&O)..."));
  EXPECT_EQ(items[1]->text(), QString::fromUtf8("画像切り替え(&I)"));
  EXPECT_EQ(items[1]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_I));
  EXPECT_EQ(items[2]->text(), QString::fromUtf8("前の画像(&B)"));
  EXPECT_EQ(items[2]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_B));
  EXPECT_FALSE(items[2]->isEnabled());
  EXPECT_EQ(items[3]->text(), QString::fromUtf8("表示(&V)"));
  ASSERT_NE(items[3]->menu(), nullptr);
  const auto view = items[3]->menu()->actions();
  const char* view_items[] = {"画面に収める(&F)",           "文字を縁取る(&O)",         "デスクトップに置く(&D)",
                              "すべての画像形式(&A)",       "一巡するまで繰り返さない(&S)", "サブフォルダーも含める(&U)",
                              "撮影日を表示する(&T)",        "位置を固定する(&L)"};
  ASSERT_EQ(view.size(), std::size(view_items) + 1);
  for (std::size_t i = 0; i < std::size(view_items); ++i) {
    EXPECT_EQ(view[static_cast<qsizetype>(i)]->text(), QString::fromUtf8(view_items[i]));
    EXPECT_TRUE(view[static_cast<qsizetype>(i)]->isCheckable());
    EXPECT_FALSE(view[static_cast<qsizetype>(i)]->isChecked());
  }
  ASSERT_NE(view.back()->menu(), nullptr);
  EXPECT_EQ(view.back()->text(), QString::fromUtf8("不透明度(&P)"));
  QStringList opacities;
  for (const QAction* a : view.back()->menu()->actions())
    opacities << a->text() + (a->isChecked() ? QStringLiteral(" *") : QString());
  EXPECT_EQ(opacities, (QStringList{"100 % *", "90 %", "75 %", "50 %"}));
  EXPECT_TRUE(items[4]->isSeparator());
  EXPECT_EQ(items[5]->text(), QString::fromUtf8("終了(&X)"));
  EXPECT_EQ(form->ApplyLTimer->Interval(), 50000);
  EXPECT_FALSE(form->ApplyLTimer->Enabled());
  EXPECT_EQ(form->ApplyITimer->Interval(), 30000);
  EXPECT_FALSE(form->ApplyITimer->Enabled());
}

TEST_F(PictureWindow, ApplySizesTheWindowAndSetsTimersMenuAndMessage) {
  holder.ImageFileName = picture("a.bmp", 320, 240);
  holder.RealtimeWatch = true;
  holder.AutoChange = true;
  holder.AutoChangeInterval = 60;
  form->apply_and_wait();
  EXPECT_EQ(form->size(), QSize(320, 240));
  EXPECT_EQ(form->Image->size(), QSize(320, 240));
  EXPECT_FALSE(form->menuImageChange->isEnabled());  // RandomImage clear
  EXPECT_TRUE(form->ApplyLTimer->Enabled());
  EXPECT_TRUE(form->ApplyITimer->Enabled());
  EXPECT_EQ(form->ApplyITimer->Interval(), 60000);
  EXPECT_EQ(form->MessageLabel->Caption(), sj("残り10日"));
}

TEST_F(PictureWindow, LabelIsClampedWithItsSizeFromBeforeTheApply) {
  struct Case {
    QPoint at, expected;
  } cases[] = {
      {{500, 400}, {260, 228}},
      {{319, 239}, {319, 239}},
      {{-30, 400}, {-30, 228}},
      {{500, -30}, {260, -30}},
  };
  holder.ImageFileName = picture("a.bmp", 320, 240);
  for (const auto& c : cases) {
    form->MessageLabel->move(c.at);
    form->MessageLabel->resize(60, 12);
    form->apply_and_wait();
    EXPECT_EQ(form->MessageLabel->pos(), c.expected) << c.at.x() << "," << c.at.y();
  }
}

TEST_F(PictureWindow, AFailedLoadKeepsEverything) {
  holder.ImageFileName = picture("a.bmp", 200, 100);
  std::string bad = fixtures::grey_bmp(2, 2);
  bad[0] = 'X';
  testing_support::write_file(dir.file("z.bmp"), bad);
  testing_support::write_file(dir.file("cut.bmp"), fixtures::grey_bmp(20, 20).substr(0, 100));
  holder.RandomImage = false;
  form->apply_and_wait();
  const QSize size = form->size();
  const std::string caption = form->MessageLabel->Caption();

  struct Case {
    std::string file, message;
  } cases[] = {
      {dir.file("missing.jpg"), sj("ﾌｧｲﾙ ") + dir.file("missing.jpg") + sj(" は開けません")},
      {dir.file("x.gif"), sj("拡張子 .gif の画像形式は処理できません")},
      {dir.file("z.bmp"), sj("ﾋﾞｯﾄﾏｯﾌﾟｲﾒｰｼﾞが不正です")},
      {dir.file("cut.bmp"), sj("ｽﾄﾘｰﾑからの読み込みｴﾗｰ")},
  };
  holder.RandomImage = true;  // the change command stays as the last good apply left it
  holder.ImageFolder = dir.file("none");
  holder.AutoChange = true;
  holder.MemorialDate.SetDate(36200);
  for (const auto& c : cases) {
    holder.ImageFileName = c.file;
    EXPECT_ERROR(form->apply_and_wait(), c.message) << c.file;
    EXPECT_EQ(form->size(), size);
    EXPECT_EQ(form->MessageLabel->Caption(), caption);
    EXPECT_FALSE(form->menuImageChange->isEnabled());
    EXPECT_FALSE(form->ApplyITimer->Enabled());
    EXPECT_EQ(holder.ImageFileName, c.file);
  }
}

TEST_F(PictureWindow, EmptyFolderWarnsAndKeepsTheDesignSize) {
  holder.RandomImage = true;
  form->apply_and_wait();
  ASSERT_EQ(warnings.messages.size(), 1u);
  EXPECT_EQ(warnings.messages[0], sj("読み込む画像がありません。"));
  EXPECT_EQ(form->size(), QSize(121, 122));
  EXPECT_EQ(form->MessageLabel->Caption(), sj("残り10日"));
}

TEST_F(PictureWindow, ChangeIntervalTable) {
  struct Case {
    std::int32_t seconds, ms;
  } cases[] = {{30, 30000}, {0, 0}, {-5, 0}, {2147483, 2147483000}, {2147484, 2147483000}, {2147483647, 2147483000}};
  for (const auto& c : cases) EXPECT_EQ(TImageForm::ChangeIntervalMs(c.seconds), c.ms) << c.seconds;
}

TEST_F(PictureWindow, ChangeCommandRestartsTheIntervalCount) {
  holder.RandomImage = true;
  picture("only.bmp", 50, 40);
  holder.AutoChange = true;
  holder.AutoChangeInterval = 1;
  form->apply_and_wait();
  EXPECT_EQ(holder.ImageFileName, dir.file("only.bmp"));
  QTest::qWait(600);
  form->menuImageChangeClick();
  settle();
  QElapsedTimer since_command;
  since_command.start();
  qint64 first_tick = -1;
  form->ApplyITimer->OnTimer = [&] {
    if (first_tick < 0) first_tick = since_command.elapsed();
  };
  while (first_tick < 0 && since_command.elapsed() < 5000) QTest::qWait(10);
  // The old count would have ticked 400 ms after the command; the new one takes 1 s.
  EXPECT_GE(first_tick, 950);
}

TEST_F(PictureWindow, DraggingTheWindowAndTheMessage) {
  form->move(100, 100);
  form->ImageMouseDown(Qt::LeftButton, 10, 20);
  form->ImageMouseMove(15, 18);
  EXPECT_EQ(form->pos(), QPoint(105, 98));
  EXPECT_EQ(GrabX, 10);
  EXPECT_EQ(GrabY, 20);
  EXPECT_EQ(holder.Left, 0);                  // stored only on release
  form->ImageMouseUp(Qt::RightButton, 0, 0);  // any button ends the drag
  EXPECT_EQ(holder.Left, 105);
  EXPECT_EQ(holder.Top, 98);
  form->ImageMouseMove(50, 50);
  EXPECT_EQ(form->pos(), QPoint(105, 98));

  form->ImageMouseDown(Qt::RightButton, 1, 1);  // only the left button starts a drag
  form->ImageMouseMove(30, 30);
  EXPECT_EQ(form->pos(), QPoint(105, 98));

  form->MessageLabel->move(16, 16);
  form->MessageLabelMouseDown(Qt::LeftButton, 3, 4);
  form->MessageLabelMouseMove(-100, 4);
  form->MessageLabelMouseUp(Qt::LeftButton, 0, 0);
  EXPECT_EQ(form->MessageLabel->pos(), QPoint(-87, 16));  // no bounds

  // Locked in place, neither drag moves anything.
  form->view_locked->trigger();
  EXPECT_TRUE(holder.view.locked);
  form->ImageMouseDown(Qt::LeftButton, 10, 20);
  form->ImageMouseMove(40, 40);
  form->ImageMouseUp(Qt::LeftButton, 40, 40);
  form->MessageLabelMouseDown(Qt::LeftButton, 3, 4);
  form->MessageLabelMouseMove(50, 50);
  form->MessageLabelMouseUp(Qt::LeftButton, 50, 50);
  EXPECT_EQ(form->pos(), QPoint(105, 98));
  EXPECT_EQ(form->MessageLabel->pos(), QPoint(-87, 16));
  EXPECT_EQ(QPoint(holder.Left, holder.Top), QPoint(105, 98));
  form->view_locked->trigger();
  EXPECT_EQ(holder.FontOptionLabel.Left, -87);
  EXPECT_EQ(holder.FontOptionLabel.Top, 16);
}

TEST_F(PictureWindow, PositionsRoundTrip) {
  holder.Left = 40;
  holder.Top = 50;
  holder.FontOptionLabel.Left = 7;
  holder.FontOptionLabel.Top = 8;
  form->RestorePositions();
  EXPECT_EQ(form->pos(), QPoint(40, 50));
  EXPECT_EQ(form->MessageLabel->pos(), QPoint(7, 8));
  form->move(1, 2);
  form->MessageLabel->move(3, 4);
  form->FormClose();
  EXPECT_EQ(holder.Left, 1);
  EXPECT_EQ(holder.Top, 2);
  EXPECT_EQ(holder.FontOptionLabel.Left, 3);
  EXPECT_EQ(holder.FontOptionLabel.Top, 4);
  EXPECT_FALSE(form->acceptDrops());
}

// A stored place that too little of the window would show at is brought within reach at the first
// tick and whenever the screens change; the new place is the one saved next.
TEST_F(PictureWindow, APlaceOffTheScreensIsBroughtBackAndSaved) {
  testing_support::OffscreenScreens screens;
  if (!screens.available()) GTEST_SKIP() << "the platform's screens cannot be set";
  screens.Set({{"main", {0, 0, 1920, 1080}}});
  struct Case {
    QPoint stored, shown;
  } cases[] = {
      {{5000, 5000}, {1872, 1032}},
      {{-5000, 300}, {0, 300}},
      {{1800, -70}, {1800, -70}},  // 52 pixels of the 122 high window show
      {{1800, 900}, {1800, 900}},
  };
  for (const Case& c : cases) {
    holder.Left = c.stored.x();
    holder.Top = c.stored.y();
    form->TimerTimer();
    settle();
    EXPECT_EQ(form->pos(), c.shown) << c.stored.x() << "," << c.stored.y();
    EXPECT_EQ(QPoint(holder.Left, holder.Top), c.shown);
  }

  screens.Set({{"main", {0, 0, 1280, 720}}, {"left", {-1280, 0, 1280, 1024}}});
  for (int i = 0; i < 100 && form->pos() == QPoint(1800, 900); ++i) QCoreApplication::processEvents();
  EXPECT_EQ(form->pos(), QPoint(1232, 672));
  EXPECT_EQ(QPoint(holder.Left, holder.Top), QPoint(1232, 672));

  // The window takes the picture's size at the first tick, and less of it may then show:
  // 52 pixels of the 122 high window, 10 of the 80 high picture.
  holder.ImageFileName = picture("p.bmp", 100, 80);
  holder.Left = 100;
  holder.Top = -70;
  form->TimerTimer();
  settle();
  EXPECT_EQ(form->pos(), QPoint(100, 0));
  EXPECT_EQ(QPoint(holder.Left, holder.Top), QPoint(100, 0));
}

TEST_F(PictureWindow, DroppedFiles) {
  holder.RandomImage = true;
  const std::string accepted = picture("D.BMP", 64, 32);
  form->setAcceptDrops(true);

  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(accepted)), QUrl::fromLocalFile(QStringLiteral("/x.gif"))});
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form.get(), &enter);
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(form.get(), &drop);
  EXPECT_TRUE(QTest::qWaitFor([&] { return holder.ImageFileName == accepted; }, 10000));
  settle();
  EXPECT_FALSE(holder.RandomImage);
  EXPECT_EQ(form->size(), QSize(64, 32));
  EXPECT_FALSE(form->menuImageChange->isEnabled());

  QString shown;
  QTimer::singleShot(50, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      shown = box->text();
      box->done(QMessageBox::Ok);
    }
  });
  form->FormDropFiles(dir.file("e.jpeg"));
  EXPECT_EQ(shown, QString::fromUtf8("そのﾌｧｲﾙ形式はｻﾎﾟｰﾄしていません。"));
  EXPECT_EQ(holder.ImageFileName, accepted);

  EXPECT_EQ(DroppedFileName(QString(300, QLatin1Char('a'))).size(), 255u);
  // Names Shift_JIS cannot write come through whole, and break no line.
  const std::string name = DroppedFileName(QString::fromUtf8("/a\nb\xF0\x9F\x98\x80.jpg"));
  EXPECT_EQ(platform::fs_name(name), "/a\nb\xF0\x9F\x98\x80.jpg");
  EXPECT_EQ(name.find('\n'), std::string::npos);
}

TEST_F(PictureWindow, AFormatErrorKeepsTheMessageAndSkipsTheFont) {
  form->apply_and_wait();
  const std::string before = form->MessageLabel->Caption();
  const QFont font = form->MessageLabel->font();
  holder.LabelText = sj("残り%日");
  holder.FontOptionLabel.Font.Size = 30;
  EXPECT_ERROR(form->apply_and_wait(), sj("書式文字列 '%' は正しくないか引数の型と一致しません"));
  EXPECT_EQ(form->MessageLabel->Caption(), before);
  EXPECT_EQ(form->MessageLabel->font(), font);
  holder.PastMessageText = sj("%s");  // not the branch in use: no error
  holder.LabelText = sj("%dx");
  form->ApplyLTimerTimer();
  EXPECT_EQ(form->MessageLabel->Caption(), "10x");
  EXPECT_EQ(form->MessageLabel->font(), font);  // a tick changes only the caption
}

// Every picture decodes in a process of its own with the progress window: the header gives the
// window its size, the pixels follow.
TEST_F(PictureWindow, EveryPictureDecodesWithTheProgressWindow) {
  std::vector<picture::Stage> stages;
  QSize progress_size;
  QString progress_caption;
  auto show_stage = form->Image->OnProgress;
  form->Image->OnProgress = [&](picture::Stage stage, std::uint8_t percent) {
    show_stage(stage, percent);
    stages.push_back(stage);
    if (stage == picture::Stage::Starting && ProgressForm) {
      progress_size = ProgressForm->size();
      progress_caption = ProgressForm->windowTitle();
    }
  };
  for (const std::string& file : {jpeg_picture("p.jpg", 240, 160), picture("b.bmp", 240, 160)}) {
    stages.clear();
    holder.ImageFileName = file;
    form->apply_and_wait();
    EXPECT_EQ(form->size(), QSize(240, 160));
    form->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->Image->decoded(); }, 10000));
    EXPECT_EQ(stages, (std::vector<picture::Stage>{picture::Stage::Starting, picture::Stage::Ending})) << file;
    EXPECT_EQ(progress_size, QSize(394, 43));
    EXPECT_EQ(progress_caption, QString::fromUtf8("読み込み中..."));
    EXPECT_EQ(ProgressForm, nullptr);
  }
  EXPECT_EQ(form->grab().toImage().pixelColor(5, 5), QColor(0x80, 0x80, 0x80));
}

// Fitting shrinks a picture larger than the work area to it, aspect kept, and places the window
// inside it without changing the stored place; the label keeps to the shown size. Turned off
// and on again from the menu, the same picture follows at once.
TEST_F(PictureWindow, FittingShrinksToTheWorkAreaAtOnce) {
  testing_support::OffscreenScreens screens;
  if (!screens.available()) GTEST_SKIP() << "the platform's screens cannot be set";
  screens.Set({{"main", {0, 0, 1280, 720}}});
  holder.ImageFileName = jpeg_picture("wide.jpg", 2000, 1000);
  holder.Left = 500;
  holder.Top = 300;
  form->view_fit->trigger();
  settle();
  ASSERT_TRUE(holder.view.fit);
  form->RestorePositions();
  form->MessageLabel->move(1500, 900);
  form->apply_and_wait();
  EXPECT_EQ(form->size(), QSize(1280, 640));
  EXPECT_EQ(form->pos(), QPoint(0, 80));
  EXPECT_EQ(QPoint(holder.Left, holder.Top), QPoint(500, 300));
  EXPECT_LT(form->MessageLabel->x(), 1280);
  EXPECT_LT(form->MessageLabel->y(), 640);
  form->show();
  EXPECT_TRUE(QTest::qWaitFor([&] { return form->Image->decoded(); }, 10000));
  EXPECT_EQ(form->grab().size(), QSize(1280, 640));

  form->view_fit->trigger();
  settle();
  EXPECT_FALSE(holder.view.fit);
  EXPECT_EQ(form->size(), QSize(2000, 1000));
  form->view_fit->trigger();
  settle();
  EXPECT_TRUE(holder.view.fit);
  EXPECT_EQ(form->size(), QSize(1280, 640));

  // A smaller picture is never enlarged.
  holder.ImageFileName = picture("small.bmp", 300, 200);
  form->apply_and_wait();
  EXPECT_EQ(form->size(), QSize(300, 200));
}

TEST_F(PictureWindow, OutlineAndDesktopFollowTheMenu) {
  form->view_outline->trigger();
  EXPECT_TRUE(holder.view.outline);
  EXPECT_TRUE(form->MessageLabel->outline());
  form->view_desktop->trigger();
  EXPECT_TRUE(holder.view.desktop);
  form->view_outline->trigger();
  form->view_desktop->trigger();
  EXPECT_FALSE(holder.view.any());
  EXPECT_FALSE(form->MessageLabel->outline());

  // The opacity, one of the submenu's radio items.
  form->view_opacity->actions()[2]->trigger();
  EXPECT_EQ(holder.view.opacity, 75);
  EXPECT_NEAR(form->windowOpacity(), 0.75, 0.01);  // kept in 8 bits
  form->view_opacity->actions()[0]->trigger();
  EXPECT_EQ(holder.view.opacity, 100);
  EXPECT_FALSE(form->view_opacity->actions()[2]->isChecked());

  // The settings the menu only stores.
  for (QAction* item : {form->view_formats, form->view_round, form->view_subfolders, form->view_date_taken})
    item->trigger();
  EXPECT_TRUE(holder.view.formats && holder.view.round && holder.view.subfolders && holder.view.date_taken);

  // A window made with the settings on starts with them.
  holder.view = {true, true, true, false, true, true, true, true, 50};
  TImageForm other(&holder);
  EXPECT_TRUE(other.MessageLabel->outline());
  for (QAction* item : {other.view_fit, other.view_outline, other.view_desktop, other.view_round, other.view_subfolders,
                        other.view_date_taken, other.view_locked, other.view_opacity->actions()[3]})
    EXPECT_TRUE(item->isChecked()) << item->text().toStdString();
  EXPECT_FALSE(other.view_formats->isChecked());
  EXPECT_NEAR(other.windowOpacity(), 0.5, 0.01);
}

// The picture before goes back through the pictures shown, and the change command forward
// through them before it draws anew, also where it would draw nothing; a picture gone since is
// passed over; the last 50 before the shown one are kept.
TEST_F(PictureWindow, ThePictureBeforeAndForwardAgain) {
  std::vector<std::string> shown;
  for (int w = 1; w <= 60; ++w) {
    std::string name = std::to_string(w);  // gcc 12 at -O3 warns falsely of "p" + ... + ".bmp"
    name.insert(0, 1, 'p');
    shown.push_back(picture(name.append(".bmp"), w, 8));
  }
  const auto show = [&](int w) {
    holder.ImageFileName = shown[static_cast<std::size_t>(w - 1)];
    form->ApplyImage();
    EXPECT_EQ(settle(), "");
  };
  const auto step = [&](void (TImageForm::*command)()) {
    (form.get()->*command)();
    EXPECT_EQ(settle(), "");
    return form->width();
  };
  show(1);
  EXPECT_FALSE(form->menuPrevious->isEnabled());
  EXPECT_FALSE(form->menuImageChange->isEnabled());
  show(2);
  show(3);
  EXPECT_EQ(step(&TImageForm::menuPreviousClick), 2);
  EXPECT_EQ(holder.ImageFileName, shown[1]);
  EXPECT_TRUE(form->menuImageChange->isEnabled());
  EXPECT_EQ(step(&TImageForm::menuPreviousClick), 1);
  EXPECT_FALSE(form->menuPrevious->isEnabled());
  EXPECT_EQ(step(&TImageForm::menuImageChangeClick), 2);
  // The picture ahead is gone: passed over, and the change command goes on to draw.
  std::remove(shown[2].c_str());
  holder.RandomImage = true;
  holder.ImageFolder = dir.file("drawn");
  std::filesystem::create_directory(dir.file("drawn"));
  testing_support::write_file(dir.file("drawn/q.bmp"), fixtures::grey_bmp(61, 8));
  form->menuImageChangeClick();
  EXPECT_EQ(settle(), "");
  EXPECT_EQ(form->width(), 61);
  EXPECT_EQ(form->history().size(), 3u);  // 1, 2 and the one drawn
  EXPECT_EQ(form->history_place(), 2u);

  // A new picture after going back leaves the ones ahead behind.
  holder.RandomImage = false;
  step(&TImageForm::menuPreviousClick);
  show(4);
  EXPECT_EQ(form->history(), (std::vector<std::string>{shown[0], shown[1], shown[3]}));

  // The bound: 50 before the shown one.
  for (int w = 5; w <= 60; ++w) show(w);
  EXPECT_EQ(form->history().size(), TImageForm::kHistory + 1);
  EXPECT_EQ(form->history().front(), shown[9]);
  for (std::size_t i = 0; i < TImageForm::kHistory; ++i) step(&TImageForm::menuPreviousClick);
  EXPECT_EQ(form->width(), 10);
  EXPECT_FALSE(form->menuPrevious->isEnabled());
}

// Changing to a picture that still has to be decoded shows the previous one meanwhile, never
// the empty window.
TEST_F(PictureWindow, ThePreviousPictureStandsInUntilTheNextIsDecoded) {
  holder.ImageFileName = picture("grey.bmp", 200, 100);
  form->apply_and_wait();
  form->show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->Image->decoded(); }, 10000));
  holder.ImageFileName = jpeg_picture("next.jpg", 240, 160);
  // The moment the new picture's header has come, before its pixels.
  QColor standing_in;
  bool covered = false;
  form->Image->OnLoaded = [&, loaded = form->Image->OnLoaded](std::exception_ptr failure) {
    covered = form->Image->covered() && !form->Image->decoded();
    standing_in = form->Image->grab().toImage().pixelColor(200, 150);
    loaded(failure);
  };
  form->apply_and_wait();
  EXPECT_TRUE(covered);
  EXPECT_EQ(standing_in, QColor(0x80, 0x80, 0x80));
  EXPECT_TRUE(QTest::qWaitFor([&] { return form->Image->decoded(); }, 10000));
  EXPECT_NE(form->grab().toImage().pixelColor(200, 150), QColor(0x80, 0x80, 0x80));
}

// A picture that fails to load is remembered, so that the random choice passes it by.
TEST_F(PictureWindow, AFailedLoadIsRememberedAsBroken) {
  const std::string broken = dir.file("broken.bmp");
  testing_support::write_file(broken, "BMbroken");
  holder.ImageFileName = broken;
  EXPECT_THROW(form->apply_and_wait(), base::Error);
  EXPECT_TRUE(IsKnownBrokenPicture(broken));
}

// Each failing file of a slideshow would open one more report over the last: the automatic
// change waits while a box is open, the message goes on, and the change comes one full interval
// after the box is closed.
TEST_F(PictureWindow, TheAutomaticChangeWaitsForAnOpenBox) {
  std::vector<std::string> files;
  for (const char* name : {"a.bmp", "b.bmp", "c.bmp", "d.bmp"}) {
    files.push_back(dir.file(name));
    testing_support::write_file(files.back(), "BMbroken");
  }
  const auto tried = [&] { return std::ranges::count_if(files, IsKnownBrokenPicture); };
  holder.RandomImage = true;
  holder.AutoChange = true;
  holder.AutoChangeInterval = 1;
  holder.RealtimeWatch = true;
  form->ApplyLTimer->SetInterval(20);
  int refreshes = 0;
  form->ApplyLTimer->OnTimer = [&] { ++refreshes; };

  bool held = false;
  QElapsedTimer since_close;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (gui::open_box_count() != 1) return;
    if (held) return gui::close_all_boxes();  // the reports after the first
    held = true;
    refreshes = 0;
    QTest::qWait(2500);  // two ticks of the change
    EXPECT_EQ(gui::open_box_count(), 1);
    EXPECT_EQ(tried(), 1) << "a change behind the box";
    EXPECT_GT(refreshes, 3) << "the message refresh was held too";
    gui::close_all_boxes();
    since_close.start();
  });
  watch.start(10);
  // The first tick, reported from the event loop as every failure is.
  gui::post([&] { form->TimerTimer(); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return tried() == 2; }, 20000));
  EXPECT_TRUE(held);
  EXPECT_GE(since_close.elapsed(), 950);
}

// A slideshow whose first picture fails still starts: the message and both timers are set
// as the settings ask, and the failure is reported.
TEST_F(PictureWindow, AFailedFirstPictureStillStartsTheSlideshow) {
  testing_support::write_file(dir.file("broken.bmp"), "BMbroken");
  holder.RandomImage = true;
  holder.AutoChange = true;
  holder.AutoChangeInterval = 7;
  holder.RealtimeWatch = true;
  form->TimerTimer();
  EXPECT_EQ(settle(), sj("ｽﾄﾘｰﾑからの読み込みｴﾗｰ."));
  EXPECT_EQ(form->MessageLabel->Caption(), sj("残り10日"));
  EXPECT_TRUE(form->ApplyITimer->Enabled());
  EXPECT_EQ(form->ApplyITimer->Interval(), 7000);
  EXPECT_TRUE(form->ApplyLTimer->Enabled());
  EXPECT_TRUE(form->menuImageChange->isEnabled());
  EXPECT_TRUE(form->acceptDrops());
  EXPECT_EQ(form->size(), QSize(121, 122));

  // A failure of a later change leaves everything as it was.
  holder.AutoChange = false;
  EXPECT_ERROR(form->apply_and_wait(), sj("ｽﾄﾘｰﾑからの読み込みｴﾗｰ"));
  EXPECT_TRUE(form->ApplyITimer->Enabled());
}

// Fitted, the whole message stays on the picture from its stored place at every change, and
// the stored place stays; unfitted, the label moves in only when at or beyond an edge.
TEST_F(PictureWindow, AFittedPictureKeepsTheWholeMessageOnIt) {
  holder.FontOptionLabel.Left = 700;
  holder.FontOptionLabel.Top = 500;
  form->view_fit->trigger();
  ASSERT_TRUE(holder.view.fit);
  form->RestorePositions();
  struct Case {
    int w, h;
  } sizes[] = {{720, 510}, {200, 100}, {300, 550}, {720, 510}};
  for (const auto& c : sizes) {
    holder.ImageFileName = picture("p" + std::to_string(c.w) + ".bmp", c.w, c.h);
    form->apply_and_wait();
    const QRect label = form->MessageLabel->geometry();
    EXPECT_TRUE(form->rect().contains(label)) << c.w << "x" << c.h;
    // From the stored place: as near to it as the picture lets.
    EXPECT_EQ(label.x(), std::min(700, c.w - label.width())) << c.w;
    EXPECT_EQ(label.y(), std::min(500, c.h - label.height())) << c.h;
  }
  const QPoint window_place(holder.Left, holder.Top);
  form->move(window_place + QPoint(5, 7));  // placed inside the work area
  form->FormClose();
  EXPECT_EQ(QPoint(holder.FontOptionLabel.Left, holder.FontOptionLabel.Top), QPoint(700, 500));
  EXPECT_EQ(QPoint(holder.Left, holder.Top), window_place);

  // Off: the stored place again, where the label overlapping the edges in part stays.
  form->view_fit->trigger();
  ASSERT_FALSE(holder.view.fit);
  EXPECT_EQ(form->MessageLabel->pos(), QPoint(700, 500));
  EXPECT_FALSE(form->rect().contains(form->MessageLabel->geometry()));
}

TEST_F(PictureWindow, AMovePaintsWhatComesOntoTheScreen) {
  // A picture larger than the screen is painted only where it can be seen; a move
  // up and left brings a strip on the right and one at the bottom onto the screen.
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  holder.ImageFileName = picture("big.bmp", screen.width() + 300, screen.height() + 200);
  form->apply_and_wait();
  form->move(screen.topLeft());
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  QTest::qWait(50);

  struct PaintRecorder : QObject {
    QRegion painted;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(e)->region();
      return false;
    }
  } recorder;
  form->installEventFilter(&recorder);
  form->Image->installEventFilter(&recorder);  // at 0,0: the same coordinates
  form->move(screen.topLeft() - QPoint(200, 150));
  const QRegion uncovered =
      QRegion(QRect(200, 150, screen.width(), screen.height())) - QRect(0, 0, screen.width(), screen.height());
  EXPECT_TRUE(QTest::qWaitFor([&] { return (uncovered - recorder.painted).isEmpty(); }, 5000))
      << "unpainted: " << (uncovered - recorder.painted).boundingRect().width() << "x"
      << (uncovered - recorder.painted).boundingRect().height();
}

// The window manager moves the window on its own. Holding a picture wider than the work area
// inside it leaves the stored place alone, and the window goes back there with the next picture;
// a move of the user's is the new stored place.
TEST_F(PictureWindow, TheStoredPlaceFollowsTheUsersMovesOnly) {
  testing_support::OffscreenScreens screens;
  if (!screens.available()) GTEST_SKIP() << "the platform's screens cannot be set";
  screens.Set({{"main", {0, 0, 1280, 1024}}});
  holder.ImageFileName = picture("wide.bmp", 2000, 300);
  holder.Left = 100;
  holder.Top = 80;
  form->RestorePositions();
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  form->apply_and_wait();
  QCoreApplication::processEvents();
  ASSERT_EQ(form->geometry(), QRect(100, 80, 2000, 300));
  auto manager_moves = [&](QPoint to) {
    QWindowSystemInterface::handleGeometryChange<QWindowSystemInterface::SynchronousDelivery>(form->windowHandle(),
                                                                                              QRect(to, form->size()));
  };
  auto stored = [&] { return QPoint(holder.Left, holder.Top); };

  manager_moves({0, 80});
  EXPECT_EQ(form->pos(), QPoint(0, 80));
  EXPECT_EQ(stored(), QPoint(100, 80)) << "held inside";
  form->StorePositions();
  EXPECT_EQ(stored(), QPoint(100, 80)) << "stored as the window closes";

  holder.ImageFileName = picture("small.bmp", 300, 200);
  form->apply_and_wait();
  QCoreApplication::processEvents();
  EXPECT_EQ(form->geometry(), QRect(100, 80, 300, 200)) << "back at its place with a picture that fits";

  manager_moves({400, 300});
  EXPECT_EQ(stored(), QPoint(400, 300)) << "moved by the user";

  // Held at the area's start, then moved on by the user: the user's place is kept.
  holder.ImageFileName = picture("wide.bmp", 2000, 300);
  form->apply_and_wait();
  QCoreApplication::processEvents();
  manager_moves({0, 300});
  EXPECT_EQ(stored(), QPoint(400, 300));
  manager_moves({-200, 250});
  EXPECT_EQ(stored(), QPoint(-200, 250));
  form->StorePositions();
  EXPECT_EQ(stored(), QPoint(-200, 250));
}

// On a busy machine the window system reports the program's own moves and resizes late, after
// its later ones: a report of a place the program asked for earlier, or one with an earlier size,
// is no move of the user's, and the manager's hold that follows still leaves the stored place.
TEST_F(PictureWindow, LateReportsOfTheProgramsOwnRequestsAreNoMoves) {
  testing_support::OffscreenScreens screens;
  if (!screens.available()) GTEST_SKIP() << "the platform's screens cannot be set";
  screens.Set({{"main", {0, 0, 1280, 1024}}});
  holder.ImageFileName = picture("wide.bmp", 2000, 300);
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  auto reported = [&](const QRect& geometry) {
    QWindowSystemInterface::handleGeometryChange<QWindowSystemInterface::SynchronousDelivery>(form->windowHandle(),
                                                                                              geometry);
  };
  auto stored = [&] { return QPoint(holder.Left, holder.Top); };
  const struct {
    const char* what;
    std::vector<QRect> reports;
  } cases[] = {
      {"an earlier place", {{500, 80, 2000, 300}, {0, 80, 2000, 300}}},
      {"an earlier size", {{0, 80, 300, 200}, {0, 80, 2000, 300}}},
  };
  for (const auto& c : cases) {
    holder.Left = 100;
    holder.Top = 80;
    form->move(500, 80);  // where the window was before
    form->RestorePositions();
    form->apply_and_wait();
    QCoreApplication::processEvents();
    ASSERT_EQ(form->geometry(), QRect(100, 80, 2000, 300)) << c.what;
    for (const QRect& report : c.reports) reported(report);
    EXPECT_EQ(stored(), QPoint(100, 80)) << c.what;
    form->StorePositions();
    EXPECT_EQ(stored(), QPoint(100, 80)) << c.what << ", stored as the window closes";
    reported({0, 300, 2000, 300});
    EXPECT_EQ(stored(), QPoint(100, 300)) << c.what << ": the user's move down is kept";
  }
}

// The Menu key (which the X11 platform reports as a context menu event, and others as a key) and
// Shift+F10 open the pop-up menu where the message is, as a right-click on it would; a message
// beyond the window's edges opens it at the nearest point of the window.
TEST_F(PictureWindow, TheMenuFromTheKeyboard) {
  holder.ImageFileName = picture("a.bmp", 320, 240);
  form->apply_and_wait();
  form->move(50, 60);
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  const std::function<void()> menu_event = [&] {
    QContextMenuEvent e(QContextMenuEvent::Keyboard, QPoint(1, 1), form->mapToGlobal(QPoint(1, 1)));
    QApplication::sendEvent(form.get(), &e);
  };
  const std::function<void()> menu_key = [&] { QTest::keyClick(form.get(), Qt::Key_Menu); };
  const std::function<void()> shift_f10 = [&] { QTest::keyClick(form.get(), Qt::Key_F10, Qt::ShiftModifier); };
  struct Case {
    const char* how;
    std::function<void()> press;
    QPoint label, at;
  } cases[] = {
      {"context menu event", menu_event, {30, 40}, {30, 40}},
      {"Menu key", menu_key, {30, 40}, {30, 40}},
      {"Shift+F10", shift_f10, {30, 40}, {30, 40}},
      {"message beyond the bottom right", shift_f10, {400, 300}, {319, 239}},
      {"message beyond the top left", menu_event, {-87, -5}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    form->MessageLabel->move(c.label);
    c.press();
    EXPECT_TRUE(form->PopupMenu->isVisible());
    EXPECT_EQ(form->PopupMenu->pos(), form->mapToGlobal(c.at));
    form->PopupMenu->hide();
  }

  // Plain F10 and a context menu event of the mouse open nothing: the right-click has its own way.
  QTest::keyClick(form.get(), Qt::Key_F10);
  QContextMenuEvent mouse(QContextMenuEvent::Mouse, QPoint(5, 5), form->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(form.get(), &mouse);
  EXPECT_FALSE(form->PopupMenu->isVisible());
}

// The options dialog, the about box it opens and the progress window come up in the middle of the
// screen that shows the picture window, each at least as wide as its title needs.
TEST_F(PictureWindow, ItsWindowsComeUpOnItsScreen) {
  testing_support::OffscreenScreens screens;
  if (!screens.available()) GTEST_SKIP() << "the platform's screens cannot be set";
  const QRect main(0, 0, 1920, 1080), right(1920, 0, 1280, 1024);
  screens.Set({{"main", main}, {"right", right}});
  for (const QRect& screen : {right, main}) {
    form->move(screen.topLeft() + QPoint(100, 100));
    TToolForm options(form.get());
    options.show();
    TAboutForm about(&options);
    TProgressForm progress(form.get());
    for (QWidget* w : std::initializer_list<QWidget*>{&options, &about, &progress}) {
      SCOPED_TRACE(w->objectName().toStdString());
      const QPoint off = w->geometry().center() - screen.center();
      EXPECT_LE(std::max(std::abs(off.x()), std::abs(off.y())), 3) << off.x() << "," << off.y();
      EXPECT_GE(w->width(), gui::width_for_title(w->windowTitle()));
    }
  }
}
