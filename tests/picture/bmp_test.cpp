/*
 * Tests BMP decoding with files that are built in memory from a description of their header,
 * palette and rows. Good files are decoded both from bytes and from disk and compared pixel by
 * pixel, and broken ones must be refused with the right message. The last part decodes a photo
 * into a smaller bound and compares it with a reference resize, then checks that a bound which
 * asks for no shrinking changes no pixel. The three tables of cases feed parameterized tests,
 * which take their names from the cases.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "base/cp932.h"
#include "fit_check.h"
#include "picture/picture.h"
#include "refusals.h"
#include "support/pictures.h"
#include "support/test_support.h"

namespace {

using fixtures::Bmp;
using fixtures::bytes;

constexpr std::uint32_t P0 = 0x112233, P1 = 0xAABBCC, P2 = 0xFF0000, P3 = 0x00FF00, P4 = 0x0000FF, P5 = 0x808080,
                        P6 = 0x123456, P7 = 0xFEDCBA;
// All eight colours differ, so a wrong index shows up as a wrong pixel.
const std::vector<std::uint32_t> kPalette = {P0, P1, P2, P3, P4, P5, P6, P7};

// The rows in bmp stand in file order, which is bottom-up for a positive height, while expected is
// top-down. A negative height in bmp marks a top-down file; the height beside it is the one the
// picture must report.
struct Good {
  const char* name;
  Bmp bmp;
  int width, height;
  std::vector<std::uint32_t> expected;  // 0xRRGGBB, rows top-down
  // GoogleTest finds this through the argument's type and prints the name instead of the raw bytes
  // of the case.
  friend void PrintTo(const Good& c, std::ostream* os) { *os << c.name; }
};

// Bytes of 24-bit pixels come as blue, green, red, so 1, 2, 3 is 0x030201. Narrow channels are
// stretched to the full range: in the 565 case 0x8410 holds 16 of 31, 32 of 63 and 16 of 31, which
// gives 0x848284. In the 1-bit case 0xA0 is the bottom row, with the bits 1, 0, 1, and 0x60 the
// top one, with 0, 1, 1. RLE4 takes two indices from a byte in turn, high half first: a run of 5
// with 0x12 gives P1, P2, P1, P2, P1. Pixels that a delta or an early line end skips are expected
// as black.
const Good kGood[] = {
    {"core_1bit_bottom_up",
     {.header = 12, .width = 3, .height = 2, .bpp = 1, .palette = {P0, P1}, .rows = {bytes({0xA0}), bytes({0x60})}},
     3,
     2,
     {P0, P1, P1, P1, P0, P1}},
    {"core_24bit",
     {.header = 12, .width = 2, .height = 1, .bpp = 24, .rows = {bytes({1, 2, 3, 4, 5, 6})}},
     2,
     1,
     {0x030201, 0x060504}},
    {"info40_4bit_colors_used",
     {.width = 3, .height = 1, .bpp = 4, .colors_used = 3, .palette = {P0, P1, P2}, .rows = {bytes({0x12, 0x00})}},
     3,
     1,
     {P1, P2, P0}},
    {"info40_8bit_index_without_entry_is_black",
     {.width = 3, .height = 1, .bpp = 8, .colors_used = 2, .palette = {P0, P1}, .rows = {bytes({1, 200, 0})}},
     3,
     1,
     {P1, 0, P0}},
    {"info40_16bit_default_555",
     {.width = 3, .height = 1, .bpp = 16, .rows = {bytes({0x00, 0x7C, 0xE0, 0x03, 0x01, 0x00})}},
     3,
     1,
     {0xFF0000, 0x00FF00, 0x000008}},
    {"info40_24bit_top_down",
     {.width = 2, .height = -2, .bpp = 24, .rows = {bytes({1, 2, 3, 4, 5, 6}), bytes({7, 8, 9, 10, 11, 12})}},
     2,
     2,
     {0x030201, 0x060504, 0x090807, 0x0C0B0A}},
    {"info40_24bit_groups_of_four_and_the_rest",
     {.width = 5, .height = 1, .bpp = 24, .rows = {bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15})}},
     5,
     1,
     {0x030201, 0x060504, 0x090807, 0x0C0B0A, 0x0F0E0D}},
    {"info40_32bit_ignores_fourth_byte",
     {.width = 1, .height = 2, .bpp = 32, .rows = {bytes({1, 2, 3, 0}), bytes({4, 5, 6, 0x80})}},
     1,
     2,
     {0x060504, 0x030201}},
    {"info40_bitfields_565",
     {.width = 4,
      .height = 1,
      .bpp = 16,
      .compression = 3,
      .masks = {0xF800, 0x07E0, 0x001F},
      .rows = {bytes({0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0x10, 0x84})}},
     4,
     1,
     {0xFF0000, 0x00FF00, 0x0000FF, 0x848284}},
    {"info52_bitfields_555",
     {.header = 52,
      .width = 2,
      .height = 1,
      .bpp = 16,
      .compression = 3,
      .masks = {0x7C00, 0x03E0, 0x001F},
      .rows = {bytes({0xFF, 0x7F, 0x00, 0x00})}},
     2,
     1,
     {0xFFFFFF, 0x000000}},
    {"info56_bitfields_32_masks_in_any_order",
     {.header = 56,
      .width = 1,
      .height = 1,
      .bpp = 32,
      .compression = 3,
      .masks = {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000},
      .rows = {bytes({0x11, 0x22, 0x33, 0x44})}},
     1,
     1,
     {0x112233}},
    {"info40_bitfields_32_ten_bits",
     {.width = 2,
      .height = 1,
      .bpp = 32,
      .compression = 3,
      .masks = {0x3FF00000, 0x000FFC00, 0x000003FF},
      .rows = {bytes({0x00, 0x00, 0xF0, 0x3F, 0x00, 0x00, 0x08, 0x00})}},
     2,
     1,
     {0xFF0000, 0x008000}},
    {"info108_24bit",
     {.header = 108, .width = 1, .height = 1, .bpp = 24, .rows = {bytes({0x33, 0x22, 0x11})}},
     1,
     1,
     {0x112233}},
    {"info124_8bit_top_down",
     {.header = 124, .width = 2, .height = -2, .bpp = 8, .palette = kPalette, .rows = {bytes({1, 2}), bytes({3, 4})}},
     2,
     2,
     {P1, P2, P3, P4}},
    // Run of 1, absolute 3 with its pad byte, end of line, delta (2, 1) over a row, run of 2, end.
    {"rle8_runs_absolute_delta",
     {.width = 5,
      .height = 3,
      .bpp = 8,
      .compression = 1,
      .palette = kPalette,
      .rle = bytes({1, 3, 0, 3, 2, 1, 2, 0, 0, 0, 0, 2, 2, 1, 2, 2, 0, 1})},
     5,
     3,
     {0, 0, P2, P2, 0, 0, 0, 0, 0, 0, P3, P2, P1, P2, 0}},
    // A run longer than the row is cut, not wrapped; rows beyond the picture are ignored; no end mark.
    {"rle8_clipped_at_row_and_picture",
     {.width = 2,
      .height = 2,
      .bpp = 8,
      .compression = 1,
      .palette = kPalette,
      .rle = bytes({5, 1, 0, 0, 3, 2, 0, 0, 4, 3, 0, 2, 200, 200, 9, 4})},
     2,
     2,
     {P2, P2, P1, P1}},
    {"rle4_runs_absolute_delta",
     {.width = 5,
      .height = 2,
      .bpp = 4,
      .compression = 2,
      .palette = kPalette,
      .rle = bytes({5, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 2, 1, 0, 1, 0x60, 0, 1})},
     5,
     2,
     {P3, P4, P5, 0, P6, P1, P2, P1, P2, P1}},
    {"rle4_absolute_odd_count_padding",
     {.width = 5,
      .height = 2,
      .bpp = 4,
      .compression = 2,
      .palette = kPalette,
      .rle = bytes({0, 5, 0x34, 0x56, 0x70, 0, 0, 0, 5, 0x12, 0, 1})},
     5,
     2,
     {P1, P2, P1, P2, P1, P3, P4, P5, P6, P7}},
};

class GoodBmp : public testing::TestWithParam<Good> {};

// From memory and from a file, which is read a window of rows at a time.
TEST_P(GoodBmp, DecodesPixelForPixel) {
  const Good& c = GetParam();
  testing_support::TempDir dir;
  testing_support::write_file(dir.file("p.bmp"), fixtures::make_bmp(c.bmp));
  std::vector<std::uint32_t> want;
  // The decoded pixels carry an alpha byte on top and must be opaque; the table leaves it out.
  for (std::uint32_t v : c.expected) want.push_back(0xFF000000u | v);
  std::unique_ptr<picture::Picture> both[] = {picture::Picture::FromBytes(fixtures::make_bmp(c.bmp), "bmp"),
                                              picture::Picture::Load(dir.file("p.bmp"))};
  for (const auto& pic : both) {
    ASSERT_TRUE(pic->Decoded());
    ASSERT_EQ(pic->Width(), c.width);
    ASSERT_EQ(pic->Height(), c.height);
    // The picture is already decoded when it is made, so Decode only hands out the pixels and has
    // no progress to report.
    int reports = 0;
    const picture::Pixels& px = pic->Decode([&](picture::Stage, std::uint8_t) { ++reports; });
    EXPECT_EQ(reports, 0);
    ASSERT_EQ(px.width, c.width);
    ASSERT_EQ(px.height, c.height);
    // Reads the pixels as one block, which also requires that rows follow each other without
    // padding.
    EXPECT_EQ(std::vector<std::uint32_t>(px.data.get(), px.data.get() + c.width * c.height), want);
  }
}

// The case names become parts of the test names, so they have to be unique and may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Bmp, GoodBmp, testing::ValuesIn(kGood),
                         [](const auto& i) { return std::string(i.param.name); });

// Broken files, made by cutting or patching a good one.
std::string good24(int w = 4, int h = 4) {
  Bmp b{.width = w, .height = h, .bpp = 24};
  for (int y = 0; y < h; ++y) b.rows.push_back(std::string(3 * w, '\x40'));
  return fixtures::make_bmp(b);
}
std::string good8() {
  return fixtures::make_bmp(
      {.width = 2, .height = 2, .bpp = 8, .palette = kPalette, .rows = {bytes({0, 1}), bytes({1, 0})}});
}
// The data is nothing but the end mark 0, 1, so a tiny file can claim any size. A negative height
// makes the top-down RLE file that must be refused.
std::string rle8(std::int32_t w, std::int32_t h) {
  return fixtures::make_bmp(
      {.width = w, .height = h, .bpp = 8, .compression = 1, .palette = {P0}, .rle = bytes({0, 1})});
}
// Takes the file by value, so the good one it was made from stays whole for the other cases.
std::string patched32(std::string s, std::size_t at, std::uint32_t v) {
  fixtures::put32(s, at, v);
  return s;
}
std::string patched16(std::string s, std::size_t at, std::uint16_t v) {
  fixtures::put16(s, at, v);
  return s;
}

struct Broken {
  const char* name;
  std::string file;
  std::string message;
  // The over_the_pixel_limit case lowers this to 15, so a 4 x 4 picture with its 16 pixels is
  // already too big.
  std::uint64_t max_pixels = picture::kMaxPixels;
  friend void PrintTo(const Broken& c, std::ostream* os) { *os << c.name; }
};

std::vector<Broken> broken() {
  using fixtures::kBitCount, fixtures::kCompression, fixtures::kHeaderSize, fixtures::kHeight, fixtures::kOffBits,
      fixtures::kPlanes, fixtures::kSizeImage, fixtures::kWidth, fixtures::kColorsUsed;
  const std::string g = good24();
  const std::string kInvalid = base::sj("ﾋﾞｯﾄﾏｯﾌﾟｲﾒｰｼﾞが不正です"), kStream = base::sj("ｽﾄﾘｰﾑからの読み込みｴﾗｰ");
  // Data that ends before what the headers promise gives the stream error, and headers that
  // contradict themselves give the invalid one. Of two faults the one found first decides: 100000
  // x 100000 uncompressed pixels are refused for the short file, but with run lengths the file
  // size tells nothing about the picture, so there the pixel limit answers. In the palette case
  // 256 entries would take 1024 bytes and only 40 are left. An offset of 0xFFFFFFF0 counts as
  // beyond the file, not as negative.
  return {
      {"zero_bytes", "", kStream},
      {"file_header_only", g.substr(0, 14), kStream},
      {"info_header_cut", g.substr(0, 30), kStream},
      {"wrong_magic", "BX" + g.substr(2), kInvalid},
      {"unknown_header_size", patched32(g, kHeaderSize, 64), kInvalid},
      {"two_planes", patched16(g, kPlanes, 2), kInvalid},
      {"bit_count_7", patched16(g, kBitCount, 7), kInvalid},
      {"core_header_16_bits",
       fixtures::make_bmp({.header = 12, .width = 1, .height = 1, .bpp = 16, .rows = {bytes({0, 0})}}), kInvalid},
      {"rle8_with_24_bits", patched32(g, kCompression, 1), kInvalid},
      {"rle4_with_8_bits", patched32(good8(), kCompression, 2), kInvalid},
      {"bitfields_with_24_bits", patched32(g, kCompression, 3), kInvalid},
      {"embedded_jpeg_compression", patched32(g, kCompression, 4), kInvalid},
      {"zero_width", patched32(g, kWidth, 0), kInvalid},
      {"negative_width", patched32(g, kWidth, static_cast<std::uint32_t>(-4)), kInvalid},
      {"zero_height", patched32(g, kHeight, 0), kInvalid},
      {"top_down_rle", rle8(2, -2), kInvalid},
      {"zero_mask",
       fixtures::make_bmp(
           {.width = 1, .height = 1, .bpp = 16, .compression = 3, .masks = {0xF800, 0, 0x1F}, .rows = {bytes({0, 0})}}),
       kInvalid},
      {"mask_outside_16_bits",
       fixtures::make_bmp({.width = 1,
                           .height = 1,
                           .bpp = 16,
                           .compression = 3,
                           .masks = {0xF800, 0x10000, 0x1F},
                           .rows = {bytes({0, 0})}}),
       kInvalid},
      {"bitfield_masks_cut",
       fixtures::make_bmp({.width = 1,
                           .height = 1,
                           .bpp = 16,
                           .compression = 3,
                           .masks = {0xF800, 0x7E0, 0x1F},
                           .rows = {bytes({0, 0})}})
           .substr(0, 60),
       kStream},
      {"huge_dimensions_in_small_file", patched32(patched32(g, kWidth, 100000), kHeight, 100000), kStream},
      {"huge_rle_dimensions", rle8(100000, 100000), too_big("BMP", 100000, 100000)},
      {"over_the_pixel_limit", g, too_big("BMP", 4, 4), 15},
      {"palette_cut", patched32(good8(), kColorsUsed, 256).substr(0, 54 + 40), kStream},
      {"pixel_data_cut", g.substr(0, g.size() - 2), kStream},
      {"offset_into_headers", patched32(g, kOffBits, 20), kInvalid},
      {"offset_beyond_file", patched32(g, kOffBits, static_cast<std::uint32_t>(g.size() + 1)), kStream},
      {"negative_offset", patched32(g, kOffBits, 0xFFFFFFF0u), kStream},
      {"rle_size_beyond_file", patched32(rle8(2, 2), kSizeImage, 1000), kStream},
  };
}

class BrokenBmp : public testing::TestWithParam<Broken> {};

TEST_P(BrokenBmp, FailsWithItsMessage) {
  const Broken& c = GetParam();
  // The error has to come from FromBytes itself, before anyone asks for pixels.
  EXPECT_ERROR(picture::Picture::FromBytes(c.file, "bmp", c.max_pixels), c.message);
}

INSTANTIATE_TEST_SUITE_P(Bmp, BrokenBmp, testing::ValuesIn(broken()),
                         [](const auto& i) { return std::string(i.param.name); });

// Fitted decoding: rows converted one at a time into the shrinking.

// The photo in a 6 x 6 x 6 colour cube: the palette, and each pixel's index, rows top-down.
struct Indexed {
  // Entry r * 36 + g * 6 + b holds the colour whose channels are r, g and b times 51, each level
  // running from 0 to 5.
  std::vector<std::uint32_t> palette;
  std::vector<std::uint8_t> indices;
};

Indexed indexed_photo(int w, int h) {
  Indexed p;
  // Takes the index apart again: 44 is 1 * 36 + 1 * 6 + 2, which gives 0x333366, and the last one,
  // 215, is white.
  for (std::uint32_t i = 0; i < 216; ++i) p.palette.push_back((i / 36 * 51) << 16 | (i / 6 % 6 * 51) << 8 | i % 6 * 51);
  const std::vector<std::uint8_t> rgb = fixtures::photo(w, h);
  // Adding 25 before dividing by 51 rounds each channel to the nearest level: 76 becomes level 1
  // and 77 level 2. The highest value, 255, gives 280 / 51 = 5, so the index stays within the 216
  // entries.
  for (std::size_t i = 0; i < rgb.size(); i += 3)
    p.indices.push_back(
        static_cast<std::uint8_t>((rgb[i] + 25) / 51 * 36 + (rgb[i + 1] + 25) / 51 * 6 + (rgb[i + 2] + 25) / 51));
  return p;
}

std::string indexed_bmp(int w, int h, bool run_length) {
  const Indexed p = indexed_photo(w, h);
  Bmp b{.width = w, .height = h, .bpp = 8, .compression = run_length ? 1u : 0u, .palette = p.palette};
  // The height is positive, so the file starts with the bottom row.
  for (int y = h - 1; y >= 0; --y) {
    const auto* row = p.indices.data() + static_cast<std::size_t>(y) * w;
    if (!run_length) {
      b.rows.emplace_back(row, row + w);
      continue;
    }
    // Absolute runs of up to 254 indices, single pixels for a rest of one or two.
    for (int x = 0; x < w;) {
      // At most 254 and not 255, so only the last run of a row can have an odd length. A row of
      // 900 pixels becomes three runs of 254 and one of 138.
      const int n = std::min(w - x, 254);
      if (n >= 3) {
        // In RLE8 a zero byte followed by a count of 3 or more starts an absolute run. An odd run
        // gets one more zero byte, because the next code has to start at an even offset; the count
        // does not include it.
        b.rle += bytes({0, n}) + std::string(row + x, row + x + n) + std::string(n % 2, '\0');
      } else {
        // After a zero byte the values 0, 1 and 2 mean end of line, end of picture and delta, so a
        // rest this short cannot be an absolute run and is written as runs of one pixel.
        for (int i = 0; i < n; ++i) b.rle += bytes({1, row[x + i]});
      }
      x += n;
    }
    // Ends the line; the end mark for the whole picture follows once, after the last row.
    b.rle += bytes({0, 0});
  }
  b.rle += run_length ? bytes({0, 1}) : "";
  return fixtures::make_bmp(b);
}

std::string bgrx_bmp(int w, int h) {
  const std::vector<std::uint8_t> rgb = fixtures::photo(w, h);
  // The negative height makes the file top-down, so the rows can be added in the photo's own
  // order.
  Bmp b{.width = w, .height = -h, .bpp = 32};
  for (int y = 0; y < h; ++y) {
    std::string row;
    for (int x = 0; x < w; ++x) {
      const std::uint8_t* p = rgb.data() + (static_cast<std::size_t>(y) * w + x) * 3;
      // The photo holds red, green, blue and the file wants them reversed. The fourth byte is
      // zero, which would make the pixels transparent if it were taken for alpha.
      row += {static_cast<char>(p[2]), static_cast<char>(p[1]), static_cast<char>(p[0]), '\0'};
    }
    b.rows.push_back(row);
  }
  return fixtures::make_bmp(b);
}

struct FitCase {
  const char* name;
  std::string file;
  picture::Fit fit;
  int width, height;  // shown
  // Without a lossy step before it, our filter is ImageMagick's; but it shrinks pictures with a
  // palette with another filter.
  double min_psnr = 45;
  friend void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }
};

std::vector<FitCase> fit_cases() {
  // The bound keeps the proportions: 900 x 600 into 400 x 400 is 400 x 266.7, shown as 267 rows,
  // and into 64 x 64 it is 64 x 42.7, shown as 43. For the strips the short side would come to 2 /
  // 30 of a pixel, and it must still be shown as 1.
  const int w = 900, h = 600;
  const std::vector<std::uint8_t> photo = fixtures::photo(w, h);
  return {
      {"bottom_up_24bit", fixtures::rgb_bmp(w, h, photo), {400, 400}, 400, 267},
      {"top_down_24bit", fixtures::rgb_bmp(w, h, photo, true), {400, 400}, 400, 267},
      {"top_down_32bit", bgrx_bmp(w, h), {400, 400}, 400, 267},
      {"indexed_8bit", indexed_bmp(w, h, false), {400, 400}, 400, 267, 30},
      {"run_length_8bit", indexed_bmp(w, h, true), {400, 400}, 400, 267, 30},
      {"a_fourteenth", fixtures::rgb_bmp(w, h, photo), {64, 64}, 64, 43},
      {"strip_two_rows_high", fixtures::rgb_bmp(3000, 2, fixtures::photo(3000, 2)), {100, 100}, 100, 1},
      {"strip_two_columns_wide", fixtures::rgb_bmp(2, 3000, fixtures::photo(2, 3000), true), {100, 100}, 1, 100},
  };
}

class BmpFit : public testing::TestWithParam<FitCase> {};

// Read from a file, a window of rows at a time, as the program reads it.
TEST_P(BmpFit, DecodesAtTheShownSizeCloseToImageMagickResize) {
  const FitCase& c = GetParam();
  testing_support::TempDir dir;
  const std::string path = dir.file("photo.bmp");
  testing_support::write_file(path, c.file);
  // The result is a signal-to-noise ratio in decibels, where higher means closer to the reference.
  EXPECT_GE(fitted_psnr(path, c.fit, c.width, c.height), c.min_psnr);
}

INSTANTIATE_TEST_SUITE_P(Bmp, BmpFit, testing::ValuesIn(fit_cases()),
                         [](const auto& i) { return std::string(i.param.name); });

// A bound the picture keeps within changes nothing: the same pixels as without one.
TEST(BmpFit, PictureWithinTheBoundDecodesAsWithoutOne) {
  const int w = 90, h = 60;
  for (const std::string& file : {fixtures::rgb_bmp(w, h, fixtures::photo(w, h)), indexed_bmp(w, h, true)}) {
    auto plain = picture::Picture::FromBytes(file, "bmp");
    const picture::Pixels& want = plain->Decode(nullptr);
    // The first bound is the picture's exact size and the second leaves room in height. In the
    // third the height of 10 alone would call for shrinking, but the negative width means that
    // there is no bound.
    for (picture::Fit fit : {picture::Fit{w, h}, picture::Fit{w, 5000}, picture::Fit{-1, 10}}) {
      SCOPED_TRACE(testing::Message() << fit.width << " x " << fit.height);
      auto pic = picture::Picture::FromBytes(file, "bmp", picture::kMaxPixels, fit);
      const picture::Pixels& px = pic->Decode(nullptr);
      // The sizes are asserted first, because the comparison below reads w * h pixels from both
      // pictures.
      ASSERT_EQ(px.width, w);
      ASSERT_EQ(px.height, h);
      EXPECT_TRUE(std::equal(px.data.get(), px.data.get() + w * h, want.data.get()));
    }
  }
}

}  // namespace
