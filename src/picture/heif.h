// HEIC and AVIF through libheif (libde265, dav1d or libaom inside).
#pragma once

#include <cstdint>

#include "picture/pixels.h"
#include "picture/source.h"

namespace picture {

// Decodes the primary picture of a HEIF file (HEIC or AVIF), which libheif reads through a reader
// of ours a piece at a time into buffers of its own, at its shown size within fit (see
// shown_size), turned, mirrored and cropped by the file's own boxes, alpha drawn over black. Its
// shown and coded sides, its grid and overlay canvases and what it allocates (libheif's planes and
// RGB(A) result, the shown pixels; the "meta" box, held while its canvases are read) are checked
// against the limits (limits.h) before anything is decoded, and refused with their texts. Reports
// name "AVIF" for a file whose first brand is AVIF's, "HEIF" otherwise: "AVIF ｴﾗｰ: <reason>".
Pixels decode_heif(Source& file, std::uint64_t max_pixels, Fit fit);

}  // namespace picture
