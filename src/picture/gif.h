// GIF through giflib: the first frame on the logical screen, everything else black.
#pragma once

#include <cstddef>
#include <cstdint>

#include "picture/pixels.h"

namespace picture {

// Decodes the first frame of a whole GIF file held in memory onto its logical screen at its shown
// size within fit (see shown_size); the rest of the screen and the transparent index are black.
// Its sides, its pixels and what it allocates (the shown pixels, giflib's state, the frame's rows
// held before they are put) are checked against the limits (limits.h) before anything is
// allocated. Failures raise "GIF ｴﾗｰ: <reason>".
Pixels decode_gif(const unsigned char* data, std::size_t size, std::uint64_t max_pixels, Fit fit);

}  // namespace picture
