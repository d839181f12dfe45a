// Tiny BMP and JPEG files made by the tests.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "picture/pixels.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

namespace picture {
// How the tests' reports show a day taken.
inline void PrintTo(const DateTaken& d, std::ostream* os) { *os << d.year << '-' << d.month << '-' << d.day; }
}  // namespace picture

namespace fixtures {

// The bytes as written, e.g. bytes({0x12, 0x34}).
std::string bytes(std::initializer_list<int> values);

struct Bmp {
  int header = 40;  // 12, 40, 52, 56, 108 or 124
  std::int32_t width = 1, height = 1;
  int bpp = 24;
  std::uint32_t compression = 0;
  std::uint32_t colors_used = 0;  // 0: the palette's size
  std::uint32_t size_image = 0;
  std::vector<std::uint32_t> palette{};  // 0xRRGGBB
  std::vector<std::uint32_t> masks{};    // red, green, blue[, alpha]: after a 40-byte header, else inside it
  std::vector<std::string> rows{};       // in stored order, each padded to 4 bytes here
  std::string rle{};                     // compressed data in place of rows
};

std::string make_bmp(const Bmp& b);

// A 24-bit picture of one grey, for tests that need a picture of some size.
std::string grey_bmp(int width, int height);

// Fixed offsets of the headers, for breaking a made file.
constexpr std::size_t kOffBits = 10, kHeaderSize = 14, kWidth = 18, kHeight = 22, kPlanes = 26, kBitCount = 28,
                      kCompression = 30, kSizeImage = 34, kColorsUsed = 46;
void put32(std::string& s, std::size_t at, std::uint32_t v);
void put16(std::string& s, std::size_t at, std::uint16_t v);

struct Jpeg {
  int width = 32, height = 24;
  J_COLOR_SPACE input = JCS_RGB;       // JCS_RGB, JCS_GRAYSCALE or JCS_CMYK
  J_COLOR_SPACE stored = JCS_UNKNOWN;  // JCS_UNKNOWN: libjpeg's default for the input
  bool adobe_marker = true;            // for CMYK and YCCK
  bool progressive = false;
  int quality = 95;
};

// Samples per pixel as the input colour space has them, rows top-down.
std::string make_jpeg(const Jpeg& j, const std::vector<std::uint8_t>& samples);

// A baseline file with the size in its frame header replaced.
std::string with_size(std::string file, int width, int height);

// A smooth picture: 3 samples per pixel (R, G, B).
std::vector<std::uint8_t> gradient(int width, int height);

// A photo-like picture, the same every time: smooth shading, sharp edges, a patch of fine
// stripes and some grain; 3 samples per pixel (R, G, B), rows top-down.
std::vector<std::uint8_t> photo(int width, int height);

// A 24-bit file of those samples, stored bottom-up unless top_down.
std::string rgb_bmp(int width, int height, const std::vector<std::uint8_t>& samples, bool top_down = false);

// The file with an EXIF block giving the orientation (see picture/exif.h) right after its start
// of image.
std::string with_orientation(std::string jpeg, int orientation);

// A field of a TIFF block's directory: its tag, type and count, and its values' bytes as the block
// stores them. at, when set, is the offset the entry gives for them, wherever they are put.
struct TiffField {
  std::uint16_t tag, type;
  std::uint32_t count;
  std::string values;
  std::optional<std::uint32_t> at = {};
};
// ASCII: the text and its NUL.
TiffField tiff_text(std::uint16_t tag, std::string_view text);
// One SHORT (type 3) or LONG (4).
TiffField tiff_number(bool little, std::uint16_t tag, std::uint16_t type, std::uint32_t value);

// A TIFF block from its byte order mark on: a first directory of those fields and, when exif has
// any, tag 0x8769 pointing to an Exif directory of those. Values longer than 4 bytes follow their
// directory.
std::string tiff_block(bool little, std::vector<TiffField> first, const std::vector<TiffField>& exif = {});

// The file with an APP1 marker of the TIFF block behind "Exif\0\0" right after its start of image.
std::string with_exif(std::string jpeg, const std::string& tiff);

// What ImageMagick's `convert <path> -resize <width>x<height>!` makes of the file, as 0xFFRRGGBB
// pixels, rows top-down. Raises std::runtime_error when it cannot be run.
std::vector<std::uint32_t> imagemagick_resize(const std::string& path, int width, int height);

// The peak signal-to-noise ratio in dB over red, green and blue of two 0xFFRRGGBB pictures of
// count pixels; infinite when they are equal.
double psnr(const std::uint32_t* a, const std::uint32_t* b, std::size_t count);

}  // namespace fixtures
