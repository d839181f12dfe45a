// Any bytes given to the JPEG wrapper either decode or raise "JPEG ｴﾗｰ #n", with the progress
// reports in order and libjpeg's state destroyed on every path.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/error.h"
#include "picture/picture.h"
#include "picture_budget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint64_t now = 0;
  int stage = -1;
  auto clock = [&now] { return now += 600; };
  auto progress = [&stage](picture::Stage s, std::uint8_t percent) {
    const int next = static_cast<int>(s);
    if (next < stage || (stage == -1 && next != 0) || percent > 100) __builtin_trap();
    stage = next;
  };
  try {
    auto pic = picture::Picture::FromBytes(std::string_view(reinterpret_cast<const char*>(data), size), "jpg");
    const picture::Pixels& px = pic->Decode(progress, clock);
    if (px.width != pic->Width() || px.height != pic->Height()) __builtin_trap();
  } catch (const base::Error&) {
    if (stage != -1 && stage != 2) __builtin_trap();
  }
  return 0;
}
