// Any bytes given to the JPEG wrapper either decode or raise "JPEG ｴﾗｰ #n", with the progress
// reports in order and libjpeg's state destroyed on every path; at the file's own size and shrunk
// into a small bound taken from the input's size.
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
    std::uint64_t now = 0;
    int stage = -1;
    auto clock = [&now] { return now += 600; };
    auto progress = [&stage](picture::Stage s, std::uint8_t percent) {
      const int next = static_cast<int>(s);
      if (next < stage || (stage == -1 && next != 0) || percent > 100) __builtin_trap();
      stage = next;
    };
    try {
      auto pic = picture::Picture::FromBytes(bytes, "jpg", picture::kMaxPixels, fit);
      const picture::Pixels& px = pic->Decode(progress, clock);
      if (px.width != pic->Width() || px.height != pic->Height()) __builtin_trap();
      if (fit.width > 0 && (px.width > fit.width || px.height > fit.height)) __builtin_trap();
    } catch (const base::Error&) {
      if (stage != -1 && stage != 2) __builtin_trap();
    }
  }
  return 0;
}
