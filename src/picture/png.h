// PNG through libspng.
#pragma once

#include <cstddef>
#include <cstdint>

#include "picture/pixels.h"

namespace picture {

// Decodes a whole PNG file held in memory at its shown size within fit (see shown_size), upright
// by its eXIf chunk's orientation, alpha drawn over black. Its sides, its pixels and what it
// allocates (the shown pixels, libspng's rows, an interlaced picture whole) are checked against
// the limits (limits.h) before anything is allocated. Every chunk through IEND is read and its
// checksum checked: a bad one in a critical chunk, or a file cut before IEND, is refused.
// Failures raise "PNG ｴﾗｰ: <reason>".
Pixels decode_png(const unsigned char* data, std::size_t size, std::uint64_t max_pixels, Fit fit);

}  // namespace picture
