// How large a picture may be: by its sides, its pixel count and the memory the system has.
#pragma once

#include <cstdint>
#include <optional>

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

}  // namespace picture
