/*
 * Runs FormCreate through whole lives of the picture window and checks what is left in the holder
 * and in the INI file. FormCreate returns only once the window has ended, so each test queues its
 * ending beforehand, as a timer or from an event filter. ImageForm is set while the window lives
 * and is nullptr again afterwards.
 */
#include "app/FormCreate.h"

#include <gtest/gtest.h>

#include <QEvent>
#include <QTest>
#include <QTimer>
#include <optional>

#include "base/cp932.h"
#include "base/error.h"
#include "core/unitCommon.h"
#include "gui/application.h"
#include "gui/label.h"
#include "gui/picture_control.h"
#include "settings/formMain.h"
#include "support/holder.h"
#include "support/pictures.h"
#include "support/test_support.h"
#include "ui/formImage.h"

using base::sj;

namespace {

// One interactive life of the holder, ended by what end() does once the window is up.
class Life : public ::testing::Test {
 protected:
  // The INI file is looked for beside the executable, so this keeps reads and writes inside the
  // temporary folder.
  void SetUp() override { sys.exe = dir.file("pomurika"); }
  // The application object outlives each test; an end request left set would carry over into the
  // next one.
  void TearDown() override { gui::Application::instance().clear_end_request(); }
  void live(const std::function<void()>& end) {
    QTimer::singleShot(200, [&] {
      // Places other than the starting ones, so that a stored position (40, 30) can be told from
      // an untouched one (0, 0).
      ImageForm->move(40, 30);
      ImageForm->MessageLabel->move(5, 6);
      end();
    });
    FormCreate(holder);
  }
  std::string saved(const char* line) const {
    return testing_support::read_file(dir.file("pomurika.INI")).find(sj(line)) != std::string::npos ? "yes" : "no";
  }

  testing_support::TempDir dir;
  testing_support::FakeSystem sys;
  TMainForm holder;
  // Declared after holder, which it refers to, and so destroyed before it.
  testing_support::HolderScope uses_holder{holder};  // warnings go nowhere
};

}  // namespace

TEST_F(Life, ExitCommandSavesWithoutStoringPositions) {
  live([] { ImageForm->menuExitClick(); });
  EXPECT_EQ(ImageForm, nullptr);
  EXPECT_TRUE(gui::Application::instance().Terminated());
  EXPECT_EQ(saved("[ウィンドウ]\r\n左=0\r\n上=0\r\n"), "yes");
}

TEST_F(Life, CloseFromTheWindowSystemStoresPositionsAndSaves) {
  live([] { ImageForm->close(); });
  EXPECT_EQ(ImageForm, nullptr);
  EXPECT_EQ(holder.Left, 40);
  EXPECT_EQ(holder.FontOptionLabel.Top, 6);
  EXPECT_EQ(saved("[ウィンドウ]\r\n左=40\r\n上=30\r\n"), "yes");
}

TEST_F(Life, AFailedLoadOpensNoWindowAndWritesNothing) {
  testing_support::write_file(dir.file("pomurika.INI"), sj("[指定日]\r\n指定日=abc\r\n"));
  EXPECT_THROW(FormCreate(holder), base::Error);
  EXPECT_EQ(ImageForm, nullptr);
  EXPECT_EQ(testing_support::read_file(dir.file("pomurika.INI")), sj("[指定日]\r\n指定日=abc\r\n"));
}

// The window shows first with its picture, decoded before the window was made: never empty,
// never at its design size.
TEST_F(Life, TheWindowShowsFirstWithItsPicture) {
  const std::string bmp = dir.file("p.bmp");
  testing_support::write_file(bmp, fixtures::grey_bmp(64, 32));
  testing_support::write_file(dir.file("pomurika.INI"), sj("[画像]\r\nファイル名=") + bmp + sj("\r\n指定=0\r\n"));
  struct FirstShow : QObject {
    std::optional<QSize> size;
    bool decoded = false;
    bool eventFilter(QObject* o, QEvent* e) override {
      // The filter sees the events of every object; the empty size lets only the window's first
      // Show count.
      if (e->type() == QEvent::Show && o == ImageForm && !size) {
        size = ImageForm->size();
        decoded = ImageForm->Image->decoded();
        QTimer::singleShot(0, [] { ImageForm->menuExitClick(); });
      }
      return false;
    }
  } watch;
  QCoreApplication::instance()->installEventFilter(&watch);
  FormCreate(holder);
  QCoreApplication::instance()->removeEventFilter(&watch);
  // Stops here when no Show came, as the next line dereferences the optional.
  ASSERT_TRUE(watch.size);
  EXPECT_EQ(*watch.size, QSize(64, 32));
  EXPECT_TRUE(watch.decoded);
}
