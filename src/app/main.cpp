#include "app/program.h"
#include "gui/session_end.h"

int main(int argc, char** argv) {
  // A session manager may end the program the moment it started it.
  gui::SessionEnd::catch_signals();
  return run_program(argc, argv);
}
