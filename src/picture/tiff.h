// TIFF through libtiff, the first directory only, read from memory a row, a strip or a row of tiles
// at a time through its RGBA interface, which converts every photometric it knows to 8-bit RGBA.
#pragma once

#include <cstddef>
#include <cstdint>

#include "picture/pixels.h"

namespace picture {

// Decodes the first directory of a whole TIFF file held in memory at its shown size within fit
// (see shown_size), upright by its orientation tag, alpha drawn over black. Its sides, its pixels
// and what it allocates (the shown pixels, libtiff's strip or tile buffers, a codec's own copy,
// the RGBA rows) are checked against the limits (limits.h) before anything is allocated; no
// single allocation of libtiff's may exceed the available memory. Failures raise
// "TIFF ｴﾗｰ: <reason>" with libtiff's last message.
Pixels decode_tiff(const unsigned char* data, std::size_t size, std::uint64_t max_pixels, Fit fit);

}  // namespace picture
