// Any APP1 payload gives an orientation from 1 to 8, reading only inside the given bytes (the
// copy into an exactly sized buffer lets the sanitizer see a read past the end).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "picture/exif.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto copy = std::make_unique<unsigned char[]>(size);
  if (size) std::memcpy(copy.get(), data, size);
  const int orientation = picture::exif_orientation(copy.get(), size);
  if (orientation < 1 || orientation > 8) __builtin_trap();
  return 0;
}
