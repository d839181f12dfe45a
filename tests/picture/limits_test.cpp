#include "picture/limits.h"

#include <gtest/gtest.h>

// clang-format off
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "base/cp932.h"
#include "picture/picture.h"
#include "support/pictures.h"
#include "support/test_support.h"

namespace {

std::optional<std::uint64_t> reported;
std::optional<std::uint64_t> reported_memory() { return reported; }

// The memory the system reports, fixed for one test.
class ReportedMemory {
 public:
  explicit ReportedMemory(std::optional<std::uint64_t> bytes)
      : previous_(picture::set_memory_reading(reported_memory)) {
    reported = bytes;
  }
  ~ReportedMemory() { picture::set_memory_reading(previous_); }

 private:
  picture::MemoryReading previous_;
};

std::string bmp24(std::int32_t w, std::int32_t h) {
  fixtures::Bmp b{.width = w, .height = h, .bpp = 24};
  for (std::int32_t y = 0; y < (h < 0 ? -h : h); ++y) b.rows.push_back(std::string(3 * w, '\x40'));
  return fixtures::make_bmp(b);
}
std::string rle8(std::int32_t w, std::int32_t h) {
  return fixtures::make_bmp(
      {.width = w, .height = h, .bpp = 8, .compression = 1, .palette = {0}, .rle = fixtures::bytes({0, 1})});
}
std::string jpeg(int w, int h, bool progressive = false) {
  return fixtures::make_jpeg({.width = w, .height = h, .progressive = progressive}, fixtures::gradient(w, h));
}

struct Case {
  const char* name;
  std::string file;
  const char* ext;
  std::optional<std::uint64_t> memory;  // as the system reports it
  bool loads;
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

// 64 x 64 pixels take 16384 bytes; a progressive 64 x 64 colour file with 2 x 2 subsampled
// chroma also needs its coefficient buffer: 64 + 2 x 16 blocks of 128 bytes, 12288 bytes.
std::vector<Case> cases() {
  const std::string small = jpeg(32, 24);
  return {
      {"bmp_32767_wide", bmp24(32767, 1), "bmp", std::nullopt, true},
      {"bmp_32768_wide", bmp24(32768, 1), "bmp", std::nullopt, false},
      {"bmp_32768_tall", bmp24(1, -32768), "bmp", std::nullopt, false},
      {"rle_32768_wide_in_a_tiny_file", rle8(32768, 1), "bmp", std::nullopt, false},
      {"jpeg_32767_wide", fixtures::with_size(small, 32767, 16), "jpg", std::nullopt, true},
      {"jpeg_32768_wide", fixtures::with_size(small, 32768, 16), "jpg", std::nullopt, false},
      {"jpeg_32768_tall", fixtures::with_size(small, 16, 32768), "jpg", std::nullopt, false},
      {"bmp_pixels_just_fit", bmp24(64, 64), "bmp", 16384, true},
      {"bmp_one_byte_short", bmp24(64, 64), "bmp", 16383, false},
      {"rle_one_byte_short", rle8(64, 64), "bmp", 16383, false},
      {"baseline_jpeg_pixels_just_fit", jpeg(64, 64), "jpg", 16384, true},
      {"baseline_jpeg_one_byte_short", jpeg(64, 64), "jpg", 16383, false},
      {"progressive_jpeg_with_coefficients_just_fits", jpeg(64, 64, true), "jpg", 16384 + 12288, true},
      {"progressive_jpeg_one_byte_short", jpeg(64, 64, true), "jpg", 16384 + 12288 - 1, false},
      {"memory_not_reported", bmp24(64, 64), "bmp", std::nullopt, true},
  };
}

std::string refused(const std::string& ext) {
  return ext == "bmp" ? base::sj("ﾋﾞｯﾄﾏｯﾌﾟｲﾒｰｼﾞが不正です")
                      : base::sj("JPEG ｴﾗｰ #") + std::to_string(JERR_IMAGE_TOO_BIG);
}

class PictureLimits : public testing::TestWithParam<Case> {};

TEST_P(PictureLimits, RefusedBeforeAllocatingWithTheDecodersMessage) {
  const Case& c = GetParam();
  ReportedMemory memory(c.memory);
  if (c.loads)
    EXPECT_NO_THROW(picture::Picture::FromBytes(c.file, c.ext));
  else
    EXPECT_ERROR(picture::Picture::FromBytes(c.file, c.ext), refused(c.ext));
}

INSTANTIATE_TEST_SUITE_P(Picture, PictureLimits, testing::ValuesIn(cases()),
                         [](const auto& i) { return std::string(i.param.name); });

// The memory may have gone between the load and the first draw.
TEST(PictureLimits, JpegDecodingChecksTheMemoryAgain) {
  auto pic = [] {
    ReportedMemory memory(16384);
    return picture::Picture::FromBytes(jpeg(64, 64), "jpg");
  }();
  ReportedMemory less(16383);
  EXPECT_THROW(pic->Decode(nullptr), base::Error);
  EXPECT_FALSE(pic->Decoded());
}

// A fitted decoding holds the shown pixels and a few rows, never the picture at full size: with
// memory for far less than the full-size pixels, the fitted picture loads and decodes. What stays
// full size still counts: a progressive file's coefficients, a run-length bitmap's pixels.
TEST(PictureLimits, FittedPictureNeedsMemoryForItsShownSizeOnly) {
  const int w = 2000, h = 1500;  // 12 MB of pixels
  const std::string jpeg_file = jpeg(w, h);
  const std::string turned_file = fixtures::with_orientation(jpeg_file, 6);
  const std::string progressive_file = jpeg(w, h, true);  // 9 MB of coefficients
  const std::string bmp_file = bmp24(w, h);
  const std::string rle_file = rle8(w, h);
  struct Case {
    const char* name;
    const std::string& file;
    const char* ext;
    picture::Fit fit;
    bool loads;
  } cases[] = {
      {"baseline_jpeg", jpeg_file, "jpg", {}, false},
      {"baseline_jpeg_fitted", jpeg_file, "jpg", {400, 400}, true},
      {"turned_jpeg_fitted", turned_file, "jpg", {400, 400}, true},
      {"progressive_jpeg_fitted", progressive_file, "jpg", {400, 400}, false},
      {"bmp", bmp_file, "bmp", {}, false},
      {"bmp_fitted", bmp_file, "bmp", {400, 400}, true},
      {"run_length_bmp_fitted", rle_file, "bmp", {400, 400}, false},
  };
  ReportedMemory memory(std::uint64_t{4} << 20);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.loads) {
      EXPECT_ERROR(picture::Picture::FromBytes(c.file, c.ext, picture::kMaxPixels, c.fit), refused(c.ext));
      continue;
    }
    std::unique_ptr<picture::Picture> pic;
    ASSERT_NO_THROW(pic = picture::Picture::FromBytes(c.file, c.ext, picture::kMaxPixels, c.fit));
    const picture::Pixels& px = pic->Decode(nullptr);  // the memory is checked again
    EXPECT_EQ(px.width, pic->Width());
    EXPECT_EQ(px.height, pic->Height());
  }
}

}  // namespace
