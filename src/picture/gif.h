// GIF through giflib: the first frame on the logical screen, everything else black.
#pragma once

#include <cstdint>

#include "picture/pixels.h"
#include "picture/source.h"

namespace picture {

// Decodes the first frame of a GIF file, read through giflib's input function a piece at a time,
// onto its logical screen at its shown size within fit (see shown_size); the rest of the screen
// and the transparent index are black. Its sides, its pixels and what it allocates (the shown
// pixels, giflib's state, the frame's rows held before they are put) are checked against the
// limits (limits.h) before anything is allocated, and refused with their texts. Other failures
// raise "GIF ｴﾗｰ: <reason>".
Pixels decode_gif(Source& file, std::uint64_t max_pixels, Fit fit);

}  // namespace picture
