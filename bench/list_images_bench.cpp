// Times ListImageFiles on a folder: list_images_bench FOLDER [RUNS]; prints the best
// time in seconds and, on stderr, the number of pictures found.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "settings/formMain.h"
#include "core/unitCommon.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FOLDER [RUNS]\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  TMainForm form;
  MainForm = &form;
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    ListImageFiles(folder);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (took.count() < best) best = took.count();
  }
  std::fprintf(stderr, "%zu pictures\n", form.ImageFileList.size());
  std::printf("%.6f\n", best);
  return 0;
}
