// Test entry for widget tests: one application object for the whole program.
#include <gtest/gtest.h>

#include "base/cp932.h"
#include "gui/application.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
  gui::Application app(argc, argv);
  app.SetTitle(base::sj("ポムリカ for Windows (test)"));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
