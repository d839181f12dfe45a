// JPEG through libjpeg's decompression interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "picture/pixels.h"

namespace picture {

// The size of the upright picture, how the stored one is turned to be upright (see exif.h), the
// upright size it is shown at within the bound, and the day it was taken.
struct JpegSize {
  int width = 0, height = 0;
  int orientation = 1;
  Size shown;
  std::optional<DateTaken> taken;
};

// Parses the header only. Raises "JPEG ｴﾗｰ #n" with libjpeg's message number when libjpeg rejects
// it, and the refusals of limits.h for a picture beyond the limits, with all its decoding
// allocates counted.
JpegSize read_jpeg_header(const unsigned char* data, std::size_t size, std::uint64_t max_pixels, Fit fit);

// Decodes the picture at its shown size with the Starting, Running and Ending reports (see
// Picture::Decode). A fitted picture is decoded at the smallest of libjpeg's scales M/8 that is
// not below the shown size, and only the rest is shrunk, a few rows at a time. Raises
// "JPEG ｴﾗｰ #n" after the Ending report when libjpeg fails, and as for a bad progression
// (JERR_BAD_PROGRESSION) once a file passes 1000 scans; the memory refusal of limits.h when
// the memory has gone since the header was read.
Pixels decode_jpeg(const unsigned char* data, std::size_t size, std::uint64_t max_pixels, Fit fit,
                   const Progress& progress, const Clock& clock);

}  // namespace picture
