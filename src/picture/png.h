// PNG through libspng.
#pragma once

#include <cstdint>

#include "picture/pixels.h"
#include "picture/source.h"

namespace picture {

// Decodes a PNG file, read through libspng's stream reader a piece at a time, at its shown size
// within fit (see shown_size), upright by its eXIf chunk's orientation, alpha drawn over black.
// Its sides, its pixels and what it allocates (the shown pixels, libspng's rows, an interlaced
// picture whole) are checked against the limits (limits.h) before anything is allocated, and
// refused with their texts. Every chunk through IEND is read and its checksum checked: a bad
// one in a critical chunk, or a file cut before IEND, is refused. Other failures raise
// "PNG ｴﾗｰ: <reason>".
Pixels decode_png(Source& file, std::uint64_t max_pixels, Fit fit);

}  // namespace picture
