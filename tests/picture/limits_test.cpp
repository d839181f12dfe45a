#include "picture/limits.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "picture/picture.h"
#include "picture/pixels.h"
#include "refusals.h"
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
  std::string refusal;                  // empty: it loads
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

// 64 x 64 pixels take 16384 bytes; a progressive 64 x 64 colour file with 2 x 2 subsampled
// chroma also needs its coefficient buffer: 64 + 2 x 16 blocks of 128 bytes, 12288 bytes.
std::vector<Case> cases() {
  const std::string small = jpeg(32, 24);
  return {
      {"bmp_32767_wide", bmp24(32767, 1), "bmp", std::nullopt, ""},
      {"bmp_32768_wide", bmp24(32768, 1), "bmp", std::nullopt, too_big("BMP", 32768, 1)},
      {"bmp_32768_tall", bmp24(1, -32768), "bmp", std::nullopt, too_big("BMP", 1, 32768)},
      {"rle_32768_wide_in_a_tiny_file", rle8(32768, 1), "bmp", std::nullopt, too_big("BMP", 32768, 1)},
      {"jpeg_32767_wide", fixtures::with_size(small, 32767, 16), "jpg", std::nullopt, ""},
      {"jpeg_32768_wide", fixtures::with_size(small, 32768, 16), "jpg", std::nullopt, too_big("JPEG", 32768, 16)},
      {"jpeg_32768_tall", fixtures::with_size(small, 16, 32768), "jpg", std::nullopt, too_big("JPEG", 16, 32768)},
      // The sides as the file stores them, before its orientation turns them.
      {"turned_jpeg_32768_wide", fixtures::with_orientation(fixtures::with_size(small, 32768, 16), 6), "jpg",
       std::nullopt, too_big("JPEG", 32768, 16)},
      {"bmp_pixels_just_fit", bmp24(64, 64), "bmp", 16384, ""},
      {"bmp_one_byte_short", bmp24(64, 64), "bmp", 16383, no_memory("BMP")},
      {"rle_one_byte_short", rle8(64, 64), "bmp", 16383, no_memory("BMP")},
      {"baseline_jpeg_pixels_just_fit", jpeg(64, 64), "jpg", 16384, ""},
      {"baseline_jpeg_one_byte_short", jpeg(64, 64), "jpg", 16383, no_memory("JPEG")},
      {"progressive_jpeg_with_coefficients_just_fits", jpeg(64, 64, true), "jpg", 16384 + 12288, ""},
      {"progressive_jpeg_one_byte_short", jpeg(64, 64, true), "jpg", 16384 + 12288 - 1, no_memory("JPEG")},
      {"memory_not_reported", bmp24(64, 64), "bmp", std::nullopt, ""},
  };
}

class PictureLimits : public testing::TestWithParam<Case> {};

TEST_P(PictureLimits, RefusedBeforeAllocatingWithTheLimitsText) {
  const Case& c = GetParam();
  ReportedMemory memory(c.memory);
  if (c.refusal.empty())
    EXPECT_NO_THROW(picture::Picture::FromBytes(c.file, c.ext));
  else
    EXPECT_ERROR(picture::Picture::FromBytes(c.file, c.ext), c.refusal);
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
  EXPECT_ERROR(pic->Decode(nullptr), no_memory("JPEG"));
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
      EXPECT_ERROR(picture::Picture::FromBytes(c.file, c.ext, picture::kMaxPixels, c.fit),
                   no_memory(std::string(c.ext) == "bmp" ? "BMP" : "JPEG"));
      continue;
    }
    std::unique_ptr<picture::Picture> pic;
    ASSERT_NO_THROW(pic = picture::Picture::FromBytes(c.file, c.ext, picture::kMaxPixels, c.fit));
    const picture::Pixels& px = pic->Decode(nullptr);  // the memory is checked again
    EXPECT_EQ(px.width, pic->Width());
    EXPECT_EQ(px.height, pic->Height());
  }
}

// What a refusal run in a child process came to: its exit status.
enum Outcome : int { kRefused, kOtherError, kOutOfAddressSpace, kLoaded, kNoLimit, kDied };

const char* describe(int outcome) {
  switch (outcome) {
    case kRefused:
      return "refused with the decoder's message";
    case kOtherError:
      return "failed with another message (a library out of memory: it allocated before the check)";
    case kOutOfAddressSpace:
      return "out of address space: a picture buffer was allocated before the check, or left out of it";
    case kLoaded:
      return "loaded";
    case kNoLimit:
      return "the child's address space could not be limited";
    default:
      return "the child died";
  }
}

// AddressSanitizer reserves its shadow at start and allocates its own way: no limit there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
constexpr bool kAddressSanitizer = __has_feature(address_sanitizer);
#else
constexpr bool kAddressSanitizer = false;
#endif

// The address space the process has mapped, from /proc/self/status; 0 when it cannot be read.
std::uint64_t address_space_in_use() {
  std::ifstream status("/proc/self/status");
  for (std::string key; status >> key;) {
    if (key == "VmSize:") {
      std::uint64_t kib = 0;
      return status >> kib ? kib << 10 : 0;
    }
    status.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
  return 0;
}

// What the child's address space may grow by: a decoder's contexts and headers and a JPEG file's
// copy fit, none of the table's picture buffers (8 MiB and more) does.
constexpr std::uint64_t kRoom = std::uint64_t{2} << 20;

// Limits the address space to what is in use and room. Memory that malloc keeps free inside the
// mapped space (the parent's decodings left it) would take a picture buffer unseen: every kept
// block of 1 MiB and more is taken first, and every new block past 128 KiB gets a mapping of
// its own.
bool limit_address_space(std::uint64_t room) {
  if (kAddressSanitizer) return true;
  if (mallopt(M_MMAP_THRESHOLD, 128 << 10) != 1) return false;
  for (std::size_t size = std::size_t{64} << 20; size >= std::size_t{1} << 20;) {
    const std::uint64_t before = address_space_in_use();
    void* block = std::malloc(size);  // never freed: the child ends
    if (block && address_space_in_use() == before) continue;
    std::free(block);
    size /= 2;
  }
  const std::uint64_t used = address_space_in_use();
  rlimit limit{};
  if (used == 0 || getrlimit(RLIMIT_AS, &limit) != 0) return false;
  limit.rlim_cur = used + room;
  return setrlimit(RLIMIT_AS, &limit) == 0;
}

// Runs step in a child process whose address space may grow by room only, so that a picture
// buffer allocated before the memory check fails instead of passing unseen.
template <class Step>
int outcome_in_child(const Step& step, const std::string& refusal, std::uint64_t room = kRoom) {
  // As the test's own user: only the address space changes.
  const std::optional<std::string> said = testing_support::in_child_as(geteuid(), [&] {
    int outcome = kNoLimit;
    if (limit_address_space(room)) {
      try {
        step();
        outcome = kLoaded;
      } catch (const base::Error& e) {
        outcome = e.message() == refusal ? kRefused : kOtherError;
      } catch (const std::bad_alloc&) {
        outcome = kOutOfAddressSpace;
      }
    }
    return std::string(1, static_cast<char>(outcome));
  });
  return said && said->size() == 1 ? static_cast<int>((*said)[0]) : static_cast<int>(kDied);
}

const std::string kFixtures = POMURIKA_FORMAT_FIXTURES;

std::string fixture(const char* name) { return testing_support::read_file(kFixtures + "/" + name); }

// The largest strip or tile of a TIFF fixture as stored: libtiff reads each whole into a buffer of
// its own.
std::uint64_t largest_stored(const char* name) {
  const std::unique_ptr<TIFF, void (*)(TIFF*)> tif(TIFFOpen((kFixtures + "/" + name).c_str(), "r"), &TIFFClose);
  if (!tif) return 0;
  const std::uint32_t count = TIFFIsTiled(tif.get()) ? TIFFNumberOfTiles(tif.get()) : TIFFNumberOfStrips(tif.get());
  std::uint64_t largest = 0;
  for (std::uint32_t i = 0; i < count; ++i) largest = std::max(largest, TIFFGetStrileByteCount(tif.get(), i));
  return largest;
}

// Each format with exactly the memory its decoding needs loads and decodes; one byte less is
// refused with the memory text, in a child whose address space cannot take a picture buffer, so
// that a check made after an allocation, or one that leaves a buffer out, fails. A JPEG is
// checked again at its first draw. The large files are made by fixtures/formats/make.sh.
TEST(PictureLimits, EachFormatFitsInItsMemoryToTheByteAndIsRefusedBeforeAllocating) {
  constexpr int w = 2048, h = 1024;
  constexpr std::uint64_t area = std::uint64_t{w} * h;
  // Every decoding holds the shown pixels; those that put their rows through a RowSink (rows.h)
  // one stored row more.
  constexpr std::uint64_t pixels = 4 * area, row = 4 * w;
  // libjpeg's coefficients of a progressive file, 128 bytes a block of 8 x 8: luma, and two
  // chroma planes subsampled 2 x 2.
  constexpr std::uint64_t coefficients = 128 * (area / 64 + 2 * area / 256);
  struct Case {
    const char* name;
    std::string file;
    std::uint64_t need;
    const char* format;
  } cases[] = {
      {"jpeg_baseline", jpeg(w, h), pixels, "JPEG"},
      {"jpeg_progressive", jpeg(w, h, true), pixels + coefficients, "JPEG"},
      {"bmp", bmp24(w, h), pixels, "BMP"},
      // libspng's two rows of up to 8 bytes a pixel, and the RGBA row it fills.
      {"png", fixture("png-large.png"), pixels + row + 16 * w + 4 * w, "PNG"},
      // An interlaced picture is decoded whole.
      {"png_interlaced", fixture("png-large-interlaced.png"), pixels + row + 16 * w + 4 * area, "PNG"},
      // giflib's 32 KiB of state and a row of indexes.
      {"gif", fixture("gif-large.gif"), pixels + row + (32 << 10) + w, "GIF"},
      // An interlaced frame's indexes are held whole before its rows are put.
      {"gif_interlaced", fixture("gif-large-interlaced.gif"), pixels + row + (32 << 10) + w + area, "GIF"},
      // Deflate strips read a row at a time: the largest strip as stored, libtiff's decoded row (3
      // bytes a pixel) and its RGBA row.
      {"tiff", fixture("tiff-large.tif"), pixels + row + largest_stored("tiff-large.tif") + 3 * w + 4 * w, "TIFF"},
      // 256 x 256 tiles: the largest tile as stored, one decoded tile, and a row of tiles as RGBA.
      {"tiff_tiled", fixture("tiff-large-tiled.tif"),
       pixels + row + largest_stored("tiff-large-tiled.tif") + 3 * 256 * 256 + 4 * w * 256, "TIFF"},
      // The decoded frame, and libwebp's own: 8 bytes a pixel lossless, 2 lossy.
      {"webp_lossless", fixture("webp-large-lossless.webp"), pixels + 4 * area + 8 * area, "WebP"},
      {"webp_lossy", fixture("webp-large-lossy.webp"), pixels + 4 * area + 2 * area, "WebP"},
      // libheif's planes and its copy of them (3 samples of 8 bits), and its RGB result.
      {"heic", fixture("heic-large.heic"), pixels + 2 * 3 * area + 4 * area, "HEIF"},
      {"avif", fixture("avif-large.avif"), pixels + 2 * 3 * area + 4 * area, "AVIF"},
  };
  const auto load = [](const Case& c, std::uint64_t memory) {
    ReportedMemory reported(memory);
    return picture::Picture::FromBytes(c.file, "", picture::kMaxPixels, {}, true);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::unique_ptr<picture::Picture> pic;
      ASSERT_NO_THROW(pic = load(c, c.need));
      ReportedMemory reported(c.need);
      const picture::Pixels& px = pic->Decode(nullptr);
      EXPECT_EQ(px.width, w);
      EXPECT_EQ(px.height, h);
    }
    const std::string refusal = no_memory(c.format);
    EXPECT_STREQ(describe(outcome_in_child([&] { load(c, c.need - 1); }, refusal)), describe(kRefused));
    if (std::string_view(c.format) != "JPEG") continue;
    const std::unique_ptr<picture::Picture> undrawn = load(c, c.need);
    const auto draw = [&] {
      ReportedMemory reported(c.need - 1);
      undrawn->Decode(nullptr);
    };
    EXPECT_STREQ(describe(outcome_in_child(draw, refusal)), describe(kRefused)) << "at the first draw";
  }
}

// A file of the picture's bytes and a hole of hole bytes after them, which reads as zeros and takes
// no room on the disk.
std::string with_hole(const testing_support::TempDir& dir, const std::string& name, const std::string& bytes,
                      std::uint64_t hole) {
  const std::string path = dir.file(name);
  testing_support::write_file(path, bytes);
  EXPECT_EQ(truncate(path.c_str(), static_cast<off_t>(bytes.size() + hole)), 0);
  return path;
}

constexpr std::uint64_t kHole = std::uint64_t{8} << 30;

// What a decoding may take in the child, its libraries' contexts and threads included (dav1d
// starts one a processor): an eighth of the hole.
constexpr std::uint64_t kDecoderRoom = std::uint64_t{1} << 30;

// A picture followed by 8 GiB that no decoder reads: the decoders that read the file a window or a
// library's read at a time show it as they show the picture alone, and never allocate the hole.
TEST(PictureLimits, FilesReadInPiecesNeverHoldTheirRest) {
  const testing_support::TempDir dir;
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"a.bmp", bmp24(24, 16)},
      {"a.png", fixture("png-rgb8.png")},
      {"interlaced.png", fixture("png-interlaced.png")},
      {"a.gif", fixture("gif-transparent.gif")},
      {"a.tif", fixture("tiff-rgb8.tif")},
      {"tiled.tif", fixture("tiff-tiled.tif")},
      {"palette.tif", fixture("tiff-palette.tif")},
      {"a.heic", fixture("heic-opaque.heic")},
      {"a.avif", fixture("avif-opaque.avif")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<picture::Picture> alone =
        picture::Picture::FromBytes(c.bytes, "", picture::kMaxPixels, {}, true);
    const picture::Pixels& want = alone->Decode(nullptr);
    const std::string path = with_hole(dir, c.name, c.bytes, kHole);
    const auto load = [&] {
      const std::unique_ptr<picture::Picture> pic = picture::Picture::Load(path, picture::kMaxPixels, {}, true);
      const picture::Pixels& got = pic->Decode(nullptr);
      const std::size_t count = static_cast<std::size_t>(want.width) * static_cast<std::size_t>(want.height);
      if (got.width != want.width || got.height != want.height ||
          !std::equal(got.data.get(), got.data.get() + count, want.data.get()))
        throw base::Error("another picture");
    };
    EXPECT_STREQ(describe(outcome_in_child(load, "", kDecoderRoom)), describe(kLoaded));
  }
}

// A file read whole (WebP, JPEG) counts its size as memory before anything is read: with memory
// for the file to the byte it loads, one byte less is refused with the memory text, and a file of
// 8 GiB is refused before its bytes are allocated.
TEST(PictureLimits, FilesReadWholeCountTheirSizeFirst) {
  const testing_support::TempDir dir;
  struct Case {
    const char* name;
    std::string bytes;
    const char* format;
  } cases[] = {
      {"a.webp", fixture("webp-lossless.webp"), "WebP"},
      {"a.jpg", jpeg(24, 16), "JPEG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Far more than either decoding needs.
    const std::uint64_t size = c.bytes.size() + (std::uint64_t{1} << 20);
    const std::string path = with_hole(dir, c.name, c.bytes, size - c.bytes.size());
    const auto load = [&](std::uint64_t memory) {
      ReportedMemory reported(memory);
      picture::Picture::Load(path, picture::kMaxPixels, {}, true)->Decode(nullptr);
    };
    EXPECT_NO_THROW(load(size));
    EXPECT_ERROR(load(size - 1), no_memory(c.format));
    const std::string huge = with_hole(dir, std::string("huge-") + c.name, c.bytes, kHole);
    const auto load_huge = [&] {
      ReportedMemory reported(std::uint64_t{1} << 30);
      picture::Picture::Load(huge, picture::kMaxPixels, {}, true);
    };
    EXPECT_STREQ(describe(outcome_in_child(load_huge, no_memory(c.format))), describe(kRefused));
  }
}

}  // namespace
