// Test entry for widget tests: one application object for the whole program.
#include <gtest/gtest.h>

#include "base/cp932.h"
#include "gui/application.h"
#include "support/test_support.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
  // A runtime folder of its own: test programs running at the same time (the other layer's,
  // another checkout's) must not answer each other's activation socket.
  const testing_support::TempDir runtime;
  qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime.path()));
  gui::Application app(argc, argv);
  app.SetTitle(base::sj("ポムリカ for Windows (test)"));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
