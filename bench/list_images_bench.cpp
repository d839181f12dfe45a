// Lists the picture files of a folder once with ListImageFiles and prints them, one a line, as
// `find` prints what it finds: list_images_bench [--subfolders] FOLDER. Timed as a whole
// process by list_images.sh.
#include <cstdio>
#include <string>
#include <string_view>

#include "core/unitCommon.h"
#include "settings/formMain.h"

int main(int argc, char** argv) {
  const bool subfolders = argc == 3 && std::string_view(argv[1]) == "--subfolders";
  if (argc != 2 && !subfolders) {
    std::fprintf(stderr, "usage: %s [--subfolders] FOLDER\n", argv[0]);
    return 2;
  }
  TMainForm form;
  MainForm = &form;
  form.view.subfolders = subfolders;
  ListImageFiles(argv[argc - 1]);
  for (const std::string& name : form.ImageFileList) std::printf("%s\n", name.c_str());
  return form.ImageFileList.empty() ? 1 : 0;
}
