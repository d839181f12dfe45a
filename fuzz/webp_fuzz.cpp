// Any bytes given as a WebP either decode within the limits or raise "WebP ｴﾗｰ: …"; at the
// file's own size and shrunk into a small bound taken from the input's size.
#include <cstddef>
#include <cstdint>

#include "picture/webp.h"
#include "picture_budget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz_other_format(data, size, picture::decode_webp);
}
