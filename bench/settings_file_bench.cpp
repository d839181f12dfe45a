// One run of the program's settings file work: settings_file_bench [LEFT] reads the
// settings file beside it (its own path with ".INI"), sets the window's left to LEFT so
// that the save has something to change, and saves. Timed from outside, as a whole process.
#include <cstdio>
#include <cstdlib>

#include "base/error.h"
#include "core/unitCommon.h"
#include "settings/formMain.h"

int main(int argc, char** argv) {
  TMainForm form;
  MainForm = &form;
  try {
    LoadSettings();
    form.Left = argc > 1 ? std::atoi(argv[1]) : 1;
    SaveSettings();
  } catch (const base::Error& e) {
    std::fprintf(stderr, "%s\n", e.message().c_str());
    return 1;
  }
  return 0;
}
