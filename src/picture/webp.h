// WebP through libwebp; the container (animation, EXIF) through libwebpdemux.
#pragma once

#include <cstddef>
#include <cstdint>

#include "picture/pixels.h"

namespace picture {

// Decodes the first frame of a whole WebP file held in memory onto its black canvas at its shown
// size within fit (see shown_size), upright by the EXIF chunk's orientation, alpha drawn over
// black. Its sides, its pixels and what it allocates (the shown pixels, the decoded frame,
// libwebp's own buffers) are checked against the limits (limits.h) before anything is
// allocated, and refused with their texts. Other failures raise "WebP ｴﾗｰ: <reason>" with
// libwebp's status.
Pixels decode_webp(const unsigned char* data, std::size_t size, std::uint64_t max_pixels, Fit fit);

}  // namespace picture
