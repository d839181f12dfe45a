// How large a picture may be: by its sides, its pixel count and the memory the system has.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace picture {

// Pictures above this many pixels (16384 x 16384, 1 GiB of pixels) are refused.
inline constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 28;

// The largest window side X11 allows: a wider or taller picture could only be shown clipped.
inline constexpr std::uint64_t kMaxSide = 32767;

// Bytes the system reports available for new allocations (MemAvailable of /proc/meminfo);
// nullopt when it does not say.
std::optional<std::uint64_t> available_memory();

// Tests and the fuzz targets fix the reading; nullptr restores the system's. Returns the previous.
using MemoryReading = std::optional<std::uint64_t> (*)();
MemoryReading set_memory_reading(MemoryReading replacement);

// True when a width x height picture, at the file's own size, is within kMaxSide and max_pixels.
bool within_size_limits(std::uint64_t width, std::uint64_t height, std::uint64_t max_pixels);

// True when what a decoding allocates fits in the available memory: the shown pixels (4 bytes
// each) and the decoder's own buffers (libjpeg's coefficient buffer, the shrinking's rows).
bool fits_in_memory(std::uint64_t bytes);

// The refusals of the decoders, whose other reports begin with format's name as well ("PNG",
// "JPEG", ...). A picture beyond within_size_limits, with its sides as the file declares them:
// "<format> ｴﾗｰ: 画像が大きすぎます (<width> × <height>)".
[[noreturn]] void refuse_size(std::string_view format, std::uint64_t width, std::uint64_t height);
// A decoding or a file that fits_in_memory refuses: "<format> ｴﾗｰ: 画像を読み込むﾒﾓﾘが足りません".
[[noreturn]] void refuse_memory(std::string_view format);

}  // namespace picture
