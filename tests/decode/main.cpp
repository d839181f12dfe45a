// The launcher forks while the process has one thread: before any test runs.
#include <gtest/gtest.h>

#include "decode/launcher.h"

int main(int argc, char** argv) {
  decode::Launcher::start();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
