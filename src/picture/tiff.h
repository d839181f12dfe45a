// TIFF through libtiff, the first directory only, read a row, a strip or a row of tiles at a time
// through its RGBA interface, which converts every photometric it knows to 8-bit RGBA.
#pragma once

#include <cstdint>

#include "picture/pixels.h"
#include "picture/source.h"

namespace picture {

// Decodes the first directory of a TIFF file, which libtiff reads through procedures of ours a
// piece at a time into buffers of its own, at its shown size within fit (see shown_size), upright
// by its orientation tag, alpha drawn over black. Its sides, its pixels and what it allocates (the
// shown pixels, libtiff's buffers for a stored strip or tile and for its decoded rows, a codec's
// own copy, the RGBA rows) are checked against the limits (limits.h) before anything is
// allocated, and refused with their texts; no single allocation of libtiff's may exceed the
// available memory. Other failures raise "TIFF ｴﾗｰ: <reason>" with libtiff's last message.
Pixels decode_tiff(Source& file, std::uint64_t max_pixels, Fit fit);

}  // namespace picture
