// Test entry for widget tests: one application object for the whole program.
#include <gtest/gtest.h>

#include <cstdlib>

#include "base/cp932.h"
#include "decode/launcher.h"
#include "gui/application.h"
#include "support/test_support.h"

int main(int argc, char** argv) {
  // Pictures decode in processes the launcher forks: it starts while there is one thread.
  decode::Launcher::start();
  qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
  // What Qt keeps of the choosers the tests open goes to a folder of the run's own, not
  // to the user's settings.
  const testing_support::TempDir config;
  setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
  gui::Application app(argc, argv);
  app.SetTitle(base::sj("ポムリカ for Windows (test)"));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
