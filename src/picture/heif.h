// HEIC and AVIF through libheif (libde265, dav1d or libaom inside).
#pragma once

#include <cstddef>
#include <cstdint>

#include "picture/pixels.h"

namespace picture {

// Decodes the primary picture of a whole HEIF file (HEIC or AVIF) held in memory at its shown size
// within fit (see shown_size), turned, mirrored and cropped by the file's own boxes, alpha drawn
// over black. Its shown and coded sides, its grid and overlay canvases and what it allocates
// (libheif's planes and RGB(A) result, the shown pixels) are checked against the limits
// (limits.h) before anything is decoded. Failures raise "AVIF ｴﾗｰ: <reason>" for a file whose
// first brand is AVIF's, "HEIF ｴﾗｰ: <reason>" otherwise.
Pixels decode_heif(const unsigned char* data, std::size_t size, std::uint64_t max_pixels, Fit fit);

}  // namespace picture
