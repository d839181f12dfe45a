#include "gui/common_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontDialog>
#include <QLineEdit>
#include <QTimer>

#include "base/cp932.h"
#include "gui/text.h"
#include "support/test_support.h"

using base::sj;

namespace {

// Acts on the first visible dialog of type T once it is shown.
template <class T>
void when_shown(std::function<void(T*)> act) {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, act] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<T*>(w); d && d->isVisible()) {
        poll->stop();
        poll->deleteLater();
        act(d);
        return;
      }
  });
  poll->start(10);
}

}  // namespace

TEST(OpenDialog, FilterPatternsComeFromTheFilterNotItsDescription) {
  gui::OpenDialog open(nullptr, sj("画像ﾌｧｲﾙの指定"), sj("画像ﾌｧｲﾙ (*.jpg; *.bmp)|*.jpg;*.bmp|すべてのﾌｧｲﾙ (*.*)|*.*"));
  QFileDialog* d = open.widget();
  auto* model = d->findChild<QFileSystemModel*>();
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(d->nameFilters(),
            QStringList({QString::fromUtf8("画像ﾌｧｲﾙ (*.jpg; *.bmp)"), QString::fromUtf8("すべてのﾌｧｲﾙ (*.*)")}));
  EXPECT_EQ(d->selectedNameFilter(), d->nameFilters().first());
  EXPECT_EQ(model->nameFilters(), QStringList({QStringLiteral("*.jpg"), QStringLiteral("*.bmp")}));
  auto* types = d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
  ASSERT_NE(types, nullptr);
  types->setCurrentIndex(1);
  emit types->activated(1);
  emit types->textActivated(types->itemText(1));
  EXPECT_EQ(model->nameFilters(), QStringList({QStringLiteral("*")}));  // names without a dot too
}

TEST(OpenDialog, AcceptsATypedNameThatDoesNotExist) {
  testing_support::TempDir dir;
  gui::OpenDialog open(nullptr, "t", "a|*.jpg");
  open.InitialDir = dir.path();
  when_shown<QFileDialog>([](QFileDialog* d) {
    d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("new.jpg"));
    static_cast<QDialog*>(d)->accept();
  });
  ASSERT_TRUE(open.Execute());
  EXPECT_EQ(open.FileName, dir.file("new.jpg"));
  when_shown<QFileDialog>([](QFileDialog* d) { d->reject(); });
  EXPECT_FALSE(open.Execute());
  EXPECT_EQ(open.FileName, dir.file("new.jpg"));
}

TEST(BrowseForFolder, Outcomes) {
  testing_support::TempDir dir;
  struct Case {
    std::string start;
    bool accept;
    gui::FolderOutcome outcome;
    QString path;
  } cases[] = {
      {dir.path(), true, gui::FolderOutcome::Chosen, gui::qstr(dir.path())},
      {dir.path() + "/", true, gui::FolderOutcome::Chosen, gui::qstr(dir.path())},
      {dir.path(), false, gui::FolderOutcome::Cancelled, QString()},
      {"", false, gui::FolderOutcome::Cancelled, QString()},
  };
  for (const auto& c : cases) {
    QString opened_in;
    when_shown<QFileDialog>([&](QFileDialog* d) {
      opened_in = d->directory().absolutePath();
      EXPECT_EQ(d->fileMode(), QFileDialog::Directory);
      EXPECT_TRUE(d->testOption(QFileDialog::ShowDirsOnly));
      EXPECT_EQ(d->windowTitle(), QStringLiteral("title"));
      if (c.accept)
        static_cast<QDialog*>(d)->accept();
      else
        d->reject();
    });
    const auto got = gui::BrowseForFolder(nullptr, "title", c.start);
    EXPECT_EQ(got.outcome, c.outcome) << c.start;
    EXPECT_EQ(got.path, c.path) << c.start;
    if (!c.start.empty()) {
      EXPECT_EQ(opened_in, gui::qstr(dir.path()));
    }
  }
}

TEST(ChooseFont, UntouchedFaceAndColourComeBackAsGiven) {
  gui::FontChoice start{QString::fromUtf8("ＭＳ Ｐゴシック"), 9, static_cast<std::int32_t>(0x80000008), 0};
  when_shown<QFontDialog>([](QFontDialog* d) {
    QFont f = d->currentFont();
    f.setUnderline(true);
    d->setCurrentFont(f);
    d->accept();
  });
  auto got = gui::ChooseFont(nullptr, start);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->face, start.face);
  EXPECT_EQ(got->color, start.color);
  EXPECT_EQ(got->size, 9);
  EXPECT_EQ(got->style, 4);

  when_shown<QFontDialog>([](QFontDialog* d) {
    auto* colors = d->findChild<QComboBox*>(QStringLiteral("fontColor"));
    colors->setCurrentIndex(colors->findText(QString::fromUtf8("赤")));
    d->accept();
  });
  got = gui::ChooseFont(nullptr, start);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->color, 0x0000FF);

  when_shown<QFontDialog>([](QFontDialog* d) { d->reject(); });
  EXPECT_FALSE(gui::ChooseFont(nullptr, start));
}
