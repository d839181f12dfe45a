// Any bytes given to the BMP decoder either decode or raise the decoder's error.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/error.h"
#include "picture/picture.h"
#include "picture_budget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    auto pic = picture::Picture::FromBytes(std::string_view(reinterpret_cast<const char*>(data), size), "bmp");
    const picture::Pixels& px = pic->Decode(nullptr);
    if (px.width != pic->Width() || px.height != pic->Height()) __builtin_trap();
  } catch (const base::Error&) {
  }
  return 0;
}
