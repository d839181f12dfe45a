// Any bytes given to the BMP decoder either decode or raise the decoder's error, at the file's own
// size and shrunk into a small bound taken from the input's size.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/error.h"
#include "picture/picture.h"
#include "picture_budget.h"

namespace {

// From 1 to 64 pixels a side, varying with the input.
picture::Fit fuzz_fit(std::size_t size) {
  return {static_cast<int>(1 + size % 64), static_cast<int>(1 + size / 64 % 64)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (picture::Fit fit : {picture::Fit{}, fuzz_fit(size)}) {
    try {
      auto pic = picture::Picture::FromBytes(bytes, "bmp", picture::kMaxPixels, fit);
      const picture::Pixels& px = pic->Decode(nullptr);
      if (px.width != pic->Width() || px.height != pic->Height()) __builtin_trap();
      if (fit.width > 0 && (px.width > fit.width || px.height > fit.height)) __builtin_trap();
    } catch (const base::Error&) {
    }
  }
  return 0;
}
