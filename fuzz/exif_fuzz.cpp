// Any APP1 payload gives an orientation from 1 to 8 and a day taken that is a real date or none;
// the same bytes as a bare TIFF block and as HEIF's Exif item give a real date or none. Each reads
// only inside the given bytes (the copy into an exactly sized buffer lets the sanitizer see a read
// past the end).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

#include "picture/exif.h"

namespace {

void check(const std::optional<picture::DateTaken>& taken) {
  if (taken && !picture::is_real_date(taken->year, taken->month, taken->day)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto copy = std::make_unique<unsigned char[]>(size);
  if (size) std::memcpy(copy.get(), data, size);
  const int orientation = picture::exif_orientation(copy.get(), size);
  if (orientation < 1 || orientation > 8) __builtin_trap();
  check(picture::exif_date_taken(copy.get(), size));
  check(picture::tiff_date_taken(copy.get(), size));
  check(picture::exif_item_date_taken(copy.get(), size));
  return 0;
}
