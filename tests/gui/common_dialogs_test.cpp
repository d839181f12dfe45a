#include "gui/common_dialogs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontDatabase>
#include <QFontDialog>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QTimer>
#include <cstdlib>
#include <utility>
#include <vector>

#include "base/cp932.h"
#include "gui/font.h"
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

// The chooser opens on the face the message is drawn with (the stored Windows face is not
// installed), and that face left alone comes back as stored.
TEST(ChooseFont, UntouchedFaceAndColourComeBackAsGiven) {
  gui::install_font_substitutions();
  gui::FontChoice start{QString::fromUtf8("ＭＳ Ｐゴシック"), 9, static_cast<std::int32_t>(0x80000008), 0};
  const QString drawn = gui::to_qfont({gui::sjstr(start.face), 9}).family();
  ASSERT_NE(drawn, start.face);
  when_shown<QFontDialog>([&](QFontDialog* d) {
    EXPECT_EQ(d->currentFont().family().toStdString(), drawn.toStdString());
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

// Bold is offered for the default face and what is chosen there is drawn bold: more ink
// than the regular face, the same face name stored.
TEST(ChooseFont, BoldChosenForTheDefaultFaceIsDrawnBold) {
  gui::install_font_substitutions();
  const gui::FontChoice start{QString::fromUtf8("ＭＳ Ｐゴシック"), 24, 0, 0};
  bool offered = false;
  when_shown<QFontDialog>([&](QFontDialog* d) {
    // As a user does: the bold entry of the style list.
    const QString family = d->currentFont().family();
    for (QListView* list : d->findChildren<QListView*>())
      for (int row = 0; !offered && row < list->model()->rowCount(); ++row) {
        const QModelIndex item = list->model()->index(row, 0);
        if (QFontDatabase::styles(family).contains(item.data().toString()) &&
            QFontDatabase::weight(family, item.data().toString()) == QFont::Bold) {
          list->setCurrentIndex(item);
          offered = true;
        }
      }
    d->accept();
  });
  const auto got = gui::ChooseFont(nullptr, start);
  ASSERT_TRUE(got);
  EXPECT_TRUE(offered);
  EXPECT_EQ(got->face, start.face);
  EXPECT_EQ(got->style, 1);

  // The ink of a line of text in the message's font.
  const auto ink = [&](std::uint8_t style) {
    QImage image(400, 60, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(gui::to_qfont({gui::sjstr(got->face), got->size, 0, style}));
    painter.drawText(image.rect(), Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8("あと 123 日"));
    painter.end();
    long sum = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) sum += 255 - image.constScanLine(y)[x];
    return sum;
  };
  EXPECT_GT(ink(got->style), ink(0) * 5 / 4);
}

namespace {

// What a chooser shows of its own: title, labels, group titles, buttons and their tool tips.
QStringList texts_of(QWidget* d) {
  QStringList out{d->windowTitle()};
  for (auto* label : d->findChildren<QLabel*>()) out << label->text();
  for (auto* group : d->findChildren<QGroupBox*>()) out << group->title();
  for (auto* button : d->findChildren<QAbstractButton*>()) out << button->text() << button->toolTip();
  return out;
}

}  // namespace

// Qt's own texts in the choosers are Japanese like the program's, whatever the locale:
// the application installs Qt's Japanese translation.
TEST(Choosers, QtsOwnTextsAreJapanese) {
  testing_support::TempDir dir;
  gui::OpenDialog open(nullptr, "t", "a|*.jpg");
  open.InitialDir = dir.path();
  using Texts = std::vector<std::pair<const char*, const char*>>;  // English, Japanese
  struct Case {
    const char* chooser;
    std::function<void()> run;
    Texts texts;
  } cases[] = {
      {"folder", [&] { gui::BrowseForFolder(nullptr, "t", dir.path()); },
       Texts{{"Look in:", "アドレス:"},
             {"Directory:", "ディレクトリ:"},
             {"&Choose", "選択(&C)"},
             {"Cancel", "キャンセル"},
             {"Back", "戻る"},
             {"Parent Directory", "親ディレクトリ"},
             {"Create New Folder", "新しいフォルダの作成"},
             {"Detail View", "詳細表示"}}},
      {"file", [&] { open.Execute(); },
       Texts{{"File &name:", "ファイル名(&N):"},
             {"Files of type:", "ファイルの種類:"},
             {"&Open", "開く(&O)"},
             {"Cancel", "キャンセル"}}},
      {"font",
       [] {
         gui::ChooseFont(nullptr, {QString::fromUtf8("ＭＳ Ｐゴシック"), 9, 0, 0});
       },
       Texts{{"Select Font", "フォントの選択"},
             {"&Font", "フォント(&F)"},
             {"Font st&yle", "フォントスタイル(&Y)"},
             {"Effects", "文字飾り"},
             {"Stri&keout", "取り消し線(&K)"},
             {"Cancel", "キャンセル"}}},
  };
  for (const auto& c : cases) {
    QStringList shown;
    when_shown<QDialog>([&](QDialog* d) {
      shown = texts_of(d);
      d->reject();
    });
    c.run();
    for (const auto& [english, japanese] : c.texts) {
      EXPECT_TRUE(shown.contains(QString::fromUtf8(japanese))) << c.chooser << ": " << japanese;
      EXPECT_FALSE(shown.contains(QString::fromUtf8(english))) << c.chooser << ": " << english;
    }
  }
}

// The file choosers' history that Qt keeps goes to the program's own folder of the user's
// settings, the user's alone, never to the root of the settings (the test program's is a
// temporary one).
TEST(Choosers, QtsHistoryIsKeptInTheProgramsFolder) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  ASSERT_NE(config, nullptr);
  const QString root = QString::fromLocal8Bit(config);
  QDir(root + QStringLiteral("/pomurika")).removeRecursively();
  when_shown<QFileDialog>([](QFileDialog* d) { d->reject(); });
  gui::BrowseForFolder(nullptr, "t", "");
  EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/QtProject.conf")));
  const QFileInfo folder(root + QStringLiteral("/pomurika"));
  EXPECT_TRUE(QFileInfo::exists(folder.filePath() + QStringLiteral("/QtProject.conf")));
  EXPECT_EQ(folder.permissions() & (QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther), 0);
}

// A program's folder that others could change (its group may write) gets nothing from Qt,
// whatever it was when the application started; closed again, it is used again.
TEST(Choosers, QtsHistoryStaysOutOfAFolderOthersCanChange) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  ASSERT_NE(config, nullptr);
  const QString root = QString::fromLocal8Bit(config);
  const QString folder = root + QStringLiteral("/pomurika");
  QDir(folder).removeRecursively();
  ASSERT_TRUE(QDir().mkdir(folder));
  for (const bool open : {true, false}) {
    ASSERT_EQ(chmod(folder.toLocal8Bit().constData(), open ? 0770 : 0700), 0);
    when_shown<QFileDialog>([](QFileDialog* d) { d->reject(); });
    gui::BrowseForFolder(nullptr, "t", "");
    EXPECT_EQ(QFileInfo::exists(folder + QStringLiteral("/QtProject.conf")), !open) << open;
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/QtProject.conf"))) << open;
  }
  QDir(folder).removeRecursively();
}
