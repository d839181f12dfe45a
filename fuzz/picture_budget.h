// The picture targets decode with the program's own pixel limit; what bounds them is the memory
// check, against a fixed report that keeps every input below libFuzzer's -rss_limit_mb and makes
// runs independent of the machine's free memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/error.h"
#include "picture/limits.h"
#include "picture/pixels.h"
#include "picture/source.h"

inline std::optional<std::uint64_t> fuzz_memory() { return std::uint64_t{256} << 20; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  picture::set_memory_reading(fuzz_memory);
  return 0;
}

// The body of the targets of the formats other than JPEG and BMP (png.h, gif.h, tiff.h, heif.h read
// the file through a Source, webp.h from the whole file in memory): any bytes either decode to a
// picture of the size asked, within the bound, or raise base::Error; at the file's own size and
// shrunk into a bound of 1 to 64 pixels a side taken from the input's size.
template <class Decode>
int fuzz_decoding(std::size_t size, const Decode& decode) {
  const picture::Fit small{static_cast<int>(1 + size % 64), static_cast<int>(1 + size / 64 % 64)};
  for (const picture::Fit fit : {picture::Fit{}, small}) {
    try {
      const picture::Pixels px = decode(fit);
      if (!px.data || px.width < 1 || px.height < 1) __builtin_trap();
      if (fit.width > 0 && (px.width > fit.width || px.height > fit.height)) __builtin_trap();
    } catch (const base::Error&) {
    }
  }
  return 0;
}

using SourceDecoder = picture::Pixels (*)(picture::Source&, std::uint64_t, picture::Fit);
using WholeDecoder = picture::Pixels (*)(const unsigned char*, std::size_t, std::uint64_t, picture::Fit);

inline int fuzz_other_format(const std::uint8_t* data, std::size_t size, SourceDecoder decode) {
  return fuzz_decoding(size, [&](picture::Fit fit) {
    picture::MemorySource file(std::string_view(reinterpret_cast<const char*>(data), size));
    return decode(file, picture::kMaxPixels, fit);
  });
}

inline int fuzz_other_format(const std::uint8_t* data, std::size_t size, WholeDecoder decode) {
  return fuzz_decoding(size, [&](picture::Fit fit) { return decode(data, size, picture::kMaxPixels, fit); });
}
