// Any bytes given to the BMP decoder either decode or raise the decoder's error.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/error.h"
#include "picture/picture.h"

// Small enough that a hostile header cannot take the fuzzer past its memory limit.
constexpr std::uint64_t kFuzzMaxPixels = std::uint64_t{1} << 22;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    auto pic =
        picture::Picture::FromBytes(std::string_view(reinterpret_cast<const char*>(data), size), "bmp", kFuzzMaxPixels);
    const picture::Pixels& px = pic->Decode(nullptr);
    if (px.width != pic->Width() || px.height != pic->Height()) __builtin_trap();
  } catch (const base::Error&) {
  }
  return 0;
}
