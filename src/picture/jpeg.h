// JPEG through libjpeg's decompression interface.
#pragma once

#include <cstddef>
#include <cstdint>

#include "picture/picture.h"

namespace picture {

// The size of the upright picture, and how the stored one is turned to be upright (see exif.h).
struct JpegSize {
  int width = 0, height = 0;
  int orientation = 1;
};

// Parses the header only. Raises "JPEG ｴﾗｰ #n" with libjpeg's message number when it is rejected
// (a picture beyond the limits of limits.h, its coefficient buffer counted, is too big).
JpegSize read_jpeg_header(const unsigned char* data, std::size_t size, std::uint64_t max_pixels);

// Decodes the picture with the Starting, Running and Ending reports (see Picture::Decode).
// Raises "JPEG ｴﾗｰ #n" after the Ending report when libjpeg fails.
Pixels decode_jpeg(const unsigned char* data, std::size_t size, std::uint64_t max_pixels, const Progress& progress,
                   const Clock& clock);

}  // namespace picture
