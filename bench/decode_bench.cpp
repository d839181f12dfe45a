// Loads the picture file given as the argument, its format told by its content, and decodes it
// once, as the picture window does (a JPEG file at its first draw, with progress reports); prints
// nothing. Timed and measured as a whole process by decode.sh and formats.sh.
#include <cstdio>
#include <optional>
#include <string>

#include "base/cp932.h"
#include "base/error.h"
#include "picture/picture.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::optional<std::string> path = base::try_utf8_to_cp932(argv[1]);
  if (!path) return 2;
  try {
    auto pic = picture::Picture::Load(*path, picture::kMaxPixels, {}, true);
    const picture::Pixels& px = pic->Decode([](picture::Stage, std::uint8_t) {});
    return px.width == pic->Width() ? 0 : 1;
  } catch (const base::Error& e) {
    std::fprintf(stderr, "%s\n", base::to_utf8_lossy(e.message()).c_str());
    return 1;
  }
}
