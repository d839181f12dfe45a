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

// True when a width x height picture is within kMaxSide and max_pixels, and its 4-byte pixels
// plus extra_bytes (a decoder's own buffers) fit in the available memory.
bool within_limits(std::uint64_t width, std::uint64_t height, std::uint64_t max_pixels, std::uint64_t extra_bytes = 0);

}  // namespace picture
