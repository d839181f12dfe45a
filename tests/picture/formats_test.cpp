#include "picture/formats.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/cp932.h"
#include "picture/picture.h"
#include "refusals.h"
#include "support/pictures.h"
#include "support/test_support.h"

namespace {

using picture::Picture;

const std::string kFixtures = POMURIKA_FORMAT_FIXTURES;

// A picture as ImageMagick shows it over black: 0xFFRRGGBB pixels from a binary PPM.
picture::Pixels reference(const std::string& convert_args) {
  const std::string command = "convert " + convert_args + " -background black -flatten -depth 8 ppm:-";
  const std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), &pclose);
  picture::Pixels out;
  int max = 0;
  if (!pipe || std::fscanf(pipe.get(), "P6 %d %d %d", &out.width, &out.height, &max) != 3 || max != 255 ||
      std::fgetc(pipe.get()) == EOF)
    return {};
  const std::size_t count = static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height);
  out.data = picture::make_block<std::uint32_t>(count);
  for (std::size_t i = 0; i < count; ++i) {
    unsigned char rgb[3];
    if (std::fread(rgb, 1, 3, pipe.get()) != 3) return {};
    out.data[i] = 0xFF000000u | std::uint32_t{rgb[0]} << 16 | std::uint32_t{rgb[1]} << 8 | rgb[2];
  }
  return out;
}

// The largest difference of one channel between two pictures of the same size.
int largest_difference(const picture::Pixels& a, const picture::Pixels& b) {
  int most = 0;
  for (std::size_t i = 0; i < static_cast<std::size_t>(a.width) * static_cast<std::size_t>(a.height); ++i)
    for (int shift : {0, 8, 16}) {
      const int d =
          std::abs(static_cast<int>((a.data[i] >> shift) & 0xFF) - static_cast<int>((b.data[i] >> shift) & 0xFF));
      most = std::max(most, d);
    }
  return most;
}

// HEIC and AVIF as libheif's own tool writes them to PNG: ImageMagick converts their YUV by
// itself and leaves out their alpha.
constexpr std::string_view kHeifConvert = "heif-convert";

// Each format and variant, decoded as the program shows it, against ImageMagick's reading of
// the same file (its first frame, over black). The files are made by fixtures/formats/make.sh.
TEST(Formats, DecodeAsImageMagickShowsThem) {
  struct Case {
    const char* file;
    std::string_view reference;  // ImageMagick's arguments; empty: the file's first frame
    int tolerance;               // in 8-bit steps of a channel
  } cases[] = {
      {"png-rgb8.png", "", 0},
      {"png-rgba16.png", "", 1},
      {"png-palette.png", "", 0},
      {"png-grey-alpha.png", "", 2},
      {"png-interlaced.png", "", 1},
      {"png-exif-6.png", "png-rgb8.png -rotate 90", 0},
      {"gif-transparent.gif", "", 0},
      {"gif-interlaced.gif", "", 0},
      {"gif-animated.gif", "", 0},
      {"gif-offset.gif", "", 0},
      {"tiff-rgb8.tif", "", 0},
      {"tiff-rgba16.tif", "", 1},
      {"tiff-cmyk.tif", "", 1},
      {"tiff-palette.tif", "", 1},
      {"tiff-min-is-white.tif", "", 0},
      {"tiff-grey-alpha.tif", "", 1},
      {"tiff-tiled.tif", "", 1},
      {"tiff-orientation-6.tif", "tiff-rgb8.tif -rotate 90", 0},
      {"webp-lossy.webp", "", 0},
      {"webp-lossless.webp", "", 0},
      {"webp-lossy-alpha.webp", "", 1},
      {"webp-lossless-alpha.webp", "", 1},
      {"webp-animated.webp", "", 1},
      {"webp-exif-6.webp", "webp-lossless.webp -rotate 90", 0},
      {"webp-exif-8-prefixed.webp", "webp-lossless.webp -rotate 270", 0},
      {"heic-opaque.heic", kHeifConvert, 0},
      {"heic-alpha.heic", kHeifConvert, 1},
      {"heic-10bit.heic", kHeifConvert, 1},
      {"heic-irot-exif-6.heic", kHeifConvert, 0},
      {"avif-opaque.avif", kHeifConvert, 0},
      {"avif-alpha.avif", kHeifConvert, 1},
      {"avif-10bit.avif", kHeifConvert, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = kFixtures + "/" + c.file;
    const std::unique_ptr<Picture> p = Picture::Load(path, picture::kMaxPixels, {}, true);
    const picture::Pixels& got = p->Decode({});
    std::string args = c.reference.empty() ? "'" + path + "[0]'" : kFixtures + "/" + std::string(c.reference);
    const testing_support::TempDir dir;
    if (c.reference == kHeifConvert) {
      args = dir.file("heif.png");
      ASSERT_EQ(std::system(("heif-convert --quiet '" + path + "' " + args + " >/dev/null").c_str()), 0);
    }
    const picture::Pixels want = reference(args);
    ASSERT_TRUE(want.data) << "ImageMagick could not read it";
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    EXPECT_LE(largest_difference(got, want), c.tolerance);
  }
}

// An interlaced frame taller than its screen: its data ends with the pass of every other row,
// which is read only down to the screen's bottom. A file cut in the middle of that pass shows.
TEST(Formats, InterlacedGifRowsBelowTheScreenAreNotRead) {
  const testing_support::TempDir dir;
  const std::string whole = dir.file("whole.gif"), cut = dir.file("cut.gif");
  // Noise compresses little: the data of a row lies about where its place in the passes says.
  ASSERT_EQ(std::system(("convert -size 64x256 xc: +noise Random -colors 16 -interlace GIF '" + whole + "'").c_str()), 0);
  std::string bytes = testing_support::read_file(whole);
  ASSERT_GT(bytes.size(), 1000u);
  bytes[8] = 4;  // a screen 4 rows high
  bytes[9] = 0;
  testing_support::write_file(whole, bytes);
  // Passes of rows 0, 4 and 2 (mod 8), then rows 1 and 3: the first 51 % of the data.
  testing_support::write_file(cut, bytes.substr(0, bytes.size() * 7 / 10));
  const std::unique_ptr<Picture> whole_picture = Picture::Load(whole, picture::kMaxPixels, {}, true);
  const std::unique_ptr<Picture> cut_picture = Picture::Load(cut, picture::kMaxPixels, {}, true);
  const picture::Pixels& want = whole_picture->Decode({});
  const picture::Pixels& got = cut_picture->Decode({});
  ASSERT_EQ(got.width, 64);
  ASSERT_EQ(got.height, 4);
  EXPECT_EQ(largest_difference(got, want), 0);
}

// Each picture file's first bytes choose the format its extension names, and what only looks
// alike chooses none: another RIFF or ISO media file, a signature cut short.
TEST(Formats, ContentChoosesTheFormatItsExtensionNames) {
  std::vector<std::pair<std::string, std::string>> files = {
      {"a.jpg", fixtures::make_jpeg({}, fixtures::gradient(32, 24))}, {"a.bmp", fixtures::grey_bmp(2, 2)}};
  for (const auto& entry : std::filesystem::directory_iterator(kFixtures))
    if (entry.path().extension() != ".sh")
      files.emplace_back(entry.path().filename(), testing_support::read_file(entry.path()));
  for (const auto& [name, bytes] : files) {
    const auto* head = reinterpret_cast<const unsigned char*>(bytes.data());
    const picture::FormatEntry* by_content = picture::sniff(head, std::min(bytes.size(), picture::kSignatureBytes));
    const std::string ext = std::filesystem::path(name).extension().string().substr(1);
    const picture::FormatEntry* by_name = picture::format_named(ext, picture::Reach::AnyFormat);
    ASSERT_TRUE(by_content) << name;
    EXPECT_EQ(by_content, by_name) << name << " is " << by_content->name;
  }
  using namespace std::string_view_literals;
  for (const std::string_view bytes :
       {"RIFF\x24\0\0\0WAVEfmt "sv, "\0\0\0\030ftypmp42\0\0\0\0mp42isom"sv, "\x89PNG\r\n"sv, "GIF8"sv, "II*"sv})
    EXPECT_EQ(picture::sniff(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()), nullptr)
        << testing::PrintToString(bytes);
}

std::optional<std::uint64_t> reported;
std::optional<std::uint64_t> reported_memory() { return reported; }

void append_le(std::string& to, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) to += static_cast<char>(value >> 8 * i & 0xFF);
}

// A GIF of a two-colour screen and one frame whose data ends after its first code.
std::string gif(int screen_width, int screen_height, int frame_width, int frame_height, bool interlaced) {
  std::string f = "GIF89a";
  append_le(f, screen_width, 2);
  append_le(f, screen_height, 2);
  f += {'\x80', 0, 0, 0, 0, 0, 0, 0, 0, ','};
  append_le(f, 0, 4);
  append_le(f, frame_width, 2);
  append_le(f, frame_height, 2);
  f += {interlaced ? '\x40' : '\0', 2, 1, 4, 0, ';'};
  return f;
}

// A TIFF entry: its tag, type and count, and its value, or the offset of its values from the end
// of the directory (where the data begins) when data_offset is set.
struct TiffEntry {
  std::uint32_t tag, type, count, value;
  bool data_offset = false;
};

// A little-endian TIFF header and its one directory; its data is to follow.
std::string tiff_directory(const std::vector<TiffEntry>& entries) {
  const std::uint32_t data_at = 8 + 2 + 12 * static_cast<std::uint32_t>(entries.size()) + 4;
  std::string f = "II*";
  f += '\0';
  append_le(f, 8, 4);
  append_le(f, static_cast<std::uint32_t>(entries.size()), 2);
  for (const TiffEntry& e : entries) {
    append_le(f, e.tag, 2);
    append_le(f, e.type, 2);
    append_le(f, e.count, 4);
    append_le(f, e.data_offset ? data_at + e.value : e.value, 4);
  }
  append_le(f, 0, 4);
  return f;
}

// A little-endian TIFF declaring width x height RGB(A) pixels of samples x bits in one Deflate
// strip, or one tile as large, whose 16 bytes hold nothing.
std::string tiff(std::uint32_t width, std::uint32_t height, std::uint16_t samples, std::uint16_t bits,
                 bool tiled = false) {
  std::vector<TiffEntry> fields = {{256, 4, 1, width}, {257, 4, 1, height}, {258, 3, 1, bits},
                                   {259, 3, 1, 8},     {262, 3, 1, 2},      {277, 3, 1, samples}};
  if (tiled) {
    fields.insert(fields.end(), {{322, 4, 1, width}, {323, 4, 1, height}, {324, 4, 1, 0, true}, {325, 4, 1, 16}});
  } else {
    fields.insert(fields.begin() + 5, {273, 4, 1, 0, true});
    fields.insert(fields.end(), {{278, 4, 1, height}, {279, 4, 1, 16}});
  }
  if (samples == 4) fields.push_back({338, 3, 1, 2});  // unassociated alpha
  return tiff_directory(fields) + std::string(16, '\0');
}

void put_be(std::string& in, std::size_t at, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) in[at + i] = static_cast<char>(value >> 8 * (bytes - 1 - i) & 0xFF);
}

// The lossless WebP fixture with width x height in its header (14 bits each, less one, after the
// signature byte), its data unchanged.
std::string webp(std::uint32_t width, std::uint32_t height) {
  std::string f = testing_support::read_file(kFixtures + "/webp-lossless.webp");
  const std::size_t at = f.find("VP8L") + 9;
  std::uint32_t bits = 0;
  for (int i = 3; i >= 0; --i) bits = bits << 8 | static_cast<unsigned char>(f[at + i]);
  bits = (bits & 0xF0000000u) | (width - 1) | (height - 1) << 14;
  for (int i = 0; i < 4; ++i) f[at + i] = static_cast<char>(bits >> 8 * i & 0xFF);
  return f;
}

// A HEIF fixture whose every picture declares width x height ("ispe").
std::string heif(const char* name, std::uint32_t width, std::uint32_t height) {
  std::string f = testing_support::read_file(kFixtures + "/" + name);
  for (std::size_t at = f.find("ispe"); at != std::string::npos; at = f.find("ispe", at + 1)) {
    put_be(f, at + 8, width, 4);
    put_be(f, at + 12, height, 4);
  }
  return f;
}

// The HEIC fixture, a grid of one tile as heif-enc writes it, with the grid's own data putting
// it together at width x height, read from offset bytes into its "idat" box.
std::string heic_grid(std::uint16_t width, std::uint16_t height, std::uint32_t offset = 0) {
  std::string f = testing_support::read_file(kFixtures + "/heic-opaque.heic");
  const std::size_t at = f.find("idat") + 8;
  put_be(f, at, width, 2);
  put_be(f, at + 2, height, 2);
  // The grid's base offset: in the second of the two 20-byte items of "iloc", after its header.
  put_be(f, f.find("iloc") + 4 + 8 + 20 + 6, offset, 4);
  return f;
}

std::uint32_t crc32(std::string_view bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char c : bytes) {
    crc ^= static_cast<unsigned char>(c);
    for (int k = 0; k < 8; ++k) crc = crc >> 1 ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

struct Chunk {
  std::string type, data;
};

// A PNG fixture's chunks after the signature.
std::vector<Chunk> png_chunks(const char* name) {
  const std::string f = testing_support::read_file(kFixtures + "/" + name);
  std::vector<Chunk> chunks;
  for (std::size_t at = 8; at + 12 <= f.size();) {
    std::uint32_t length = 0;
    for (int i = 0; i < 4; ++i) length = length << 8 | static_cast<unsigned char>(f[at + i]);
    chunks.push_back({f.substr(at + 4, 4), f.substr(at + 8, length)});
    at += 12 + length;
  }
  return chunks;
}

// The chunks as a PNG file with their checksums right, but for the chunk numbered bad_crc.
std::string png(const std::vector<Chunk>& chunks, std::size_t bad_crc = SIZE_MAX) {
  std::string f = "\x89PNG\r\n\x1a\n";
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    std::string chunk(4, '\0');
    put_be(chunk, 0, static_cast<std::uint32_t>(chunks[i].data.size()), 4);
    chunk += chunks[i].type + chunks[i].data + std::string(4, '\0');
    put_be(chunk, chunk.size() - 4, crc32(std::string_view(chunk).substr(4, chunk.size() - 8)) ^ (i == bad_crc), 4);
    f += chunk;
  }
  return f;
}

// The image data of a PNG fixture split over two IDAT chunks: IHDR, IDAT, IDAT, IEND.
std::vector<Chunk> png_two_idat(const char* name) {
  std::vector<Chunk> chunks = png_chunks(name);
  EXPECT_EQ(chunks.size(), 3u);
  const std::string data = chunks[1].data;
  chunks[1].data = data.substr(0, data.size() / 2);
  chunks.insert(chunks.begin() + 2, {"IDAT", data.substr(data.size() / 2)});
  return chunks;
}

// The RGB fixture with width x height in its header, its data unchanged.
std::string png_sized(std::uint32_t width, std::uint32_t height) {
  std::vector<Chunk> chunks = png_chunks("png-rgb8.png");
  put_be(chunks[0].data, 0, width, 4);
  put_be(chunks[0].data, 4, height, 4);
  return png(chunks);
}

// Every chunk's checksum is checked through IEND, whether the image data has ended before the
// last row (progressive and interlaced decoding, fitted or not) or not, and a file cut before
// its IEND is refused.
TEST(Formats, PngChecksumsAreCheckedThroughTheEnd) {
  const std::vector<Chunk> plain = png_two_idat("png-rgb8.png");
  const std::vector<Chunk> grey_alpha = png_two_idat("png-grey-alpha.png");
  const std::vector<Chunk> interlaced = png_chunks("png-interlaced.png");  // IHDR, tIME, IDAT, IEND
  const std::string whole = png(plain);
  struct Case {
    const char* name;
    std::string file;
    picture::Fit fit;
    const char* message;  // nullptr: it shows
  } cases[] = {
      {"whole", whole, {}, nullptr},
      {"whole_fitted", whole, {8, 8}, nullptr},
      {"whole_interlaced", png(interlaced), {}, nullptr},
      {"first_idat", png(plain, 1), {}, "PNG ｴﾗｰ: invalid chunk checksum"},
      {"last_idat", png(plain, 2), {}, "PNG ｴﾗｰ: invalid chunk checksum"},
      {"last_idat_fitted", png(plain, 2), {8, 8}, "PNG ｴﾗｰ: invalid chunk checksum"},
      {"last_idat_grey_alpha", png(grey_alpha, 2), {}, "PNG ｴﾗｰ: invalid chunk checksum"},
      {"iend", png(plain, 3), {}, "PNG ｴﾗｰ: invalid chunk checksum"},
      {"only_idat_interlaced", png(interlaced, 2), {}, "PNG ｴﾗｰ: invalid chunk checksum"},
      {"cut_before_iend", whole.substr(0, whole.size() - 12), {}, "PNG ｴﾗｰ: end of stream"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.message) {
      EXPECT_ERROR(Picture::FromBytes(c.file, "", picture::kMaxPixels, c.fit, true), base::sj(c.message));
    } else {
      const std::unique_ptr<Picture> p = Picture::FromBytes(c.file, "", picture::kMaxPixels, c.fit, true);
      EXPECT_GT(p->Width(), 0);
      EXPECT_TRUE(p->Decoded());
    }
  }
}

// An uncompressed little-endian 4 x 2 palette TIFF of 8 bits, pixel i being colour i, whose
// colour map declares colormap_count values and holds stored_values of them; no ColorMap tag
// when colormap_count is 0.
std::string palette_tiff(std::uint32_t colormap_count, std::uint32_t stored_values = 3 * 256) {
  std::vector<TiffEntry> fields = {{256, 3, 1, 4},       {257, 3, 1, 2}, {258, 3, 1, 8}, {259, 3, 1, 1}, {262, 3, 1, 3},
                                   {273, 4, 1, 0, true}, {277, 3, 1, 1}, {278, 3, 1, 2}, {279, 4, 1, 8}};
  if (colormap_count) fields.push_back({320, 3, colormap_count, 8, true});
  std::string f = tiff_directory(fields);
  for (int i = 0; i < 8; ++i) f += static_cast<char>(i);
  // Red 0x11 * index, green 0x80, blue 0xFF - index.
  for (std::uint32_t i = 0; i < stored_values; ++i) {
    const std::uint32_t index = i % 256, channel = i / 256;
    append_le(f, (channel == 0 ? 0x11 * index % 256 : channel == 1 ? 0x80 : 0xFF - index) * 257, 2);
  }
  return f;
}

// libtiff reads a palette picture of 8 bits whose colour map is missing or cut as grey, saying
// so in a warning at most: it is refused with that warning.
TEST(Formats, PaletteTiffWithoutItsColourMapIsRefused) {
  const std::unique_ptr<Picture> whole = Picture::FromBytes(palette_tiff(3 * 256), "", picture::kMaxPixels, {}, true);
  const picture::Pixels& pixels = whole->Decode({});
  ASSERT_EQ(pixels.width, 4);
  ASSERT_EQ(pixels.height, 2);
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(pixels.data[i], 0xFF008000u | std::uint32_t(0x11 * i) << 16 | std::uint32_t(0xFF - i)) << i;

  struct Case {
    const char* name;
    std::string file;
    const char* message;
  } cases[] = {
      {"no_colormap", palette_tiff(0), "TIFF ｴﾗｰ: TIFF directory is missing required \"Colormap\" field"},
      {"colormap_short_of_values", palette_tiff(3 * 256 - 3),
       "TIFF ｴﾗｰ: Incorrect count for \"ColorMap\"; tag ignored"},
      {"colormap_past_the_end", palette_tiff(3 * 256, 3 * 256 - 100),
       "TIFF ｴﾗｰ: IO error during reading of \"ColorMap\"; tag ignored"},
  };
  for (const Case& c : cases)
    EXPECT_ERROR(Picture::FromBytes(c.file, "", picture::kMaxPixels, {}, true), base::sj(c.message)) << c.name;
}

// A picture beyond the limits is refused from its header, whatever its data, saying which limit:
// by its sides and pixels as the file declares them, and by the memory its decoding needs with the
// library's buffers counted (an interlaced GIF frame is held whole; a TIFF tile is decoded whole;
// a lossless WebP is decoded whole, and libheif's planes stay until the picture is converted); a
// HEIF grid or coded picture, by the size the file declares.
TEST(Formats, RefuseFromTheHeaderWhatCannotBeShown) {
  struct Case {
    const char* name;
    std::string file;
    std::optional<std::uint64_t> memory;  // as the system reports it
    std::string message;
    std::uint64_t max_pixels = picture::kMaxPixels;
  } cases[] = {
      {"png_40000_wide", png_sized(40000, 20), {}, too_big("PNG", 40000, 20)},
      {"png_20000_square", png_sized(20000, 20000), {}, too_big("PNG", 20000, 20000)},
      // 4 MiB of pixels, and libspng's rows.
      {"png_beyond_memory", png_sized(1024, 1024), std::uint64_t{4} << 20, no_memory("PNG")},
      {"gif_30000_square", gif(30000, 30000, 1, 1, false), {}, too_big("GIF", 30000, 30000)},
      {"gif_32768_wide", gif(32768, 1, 1, 1, false), {}, too_big("GIF", 32768, 1)},
      {"gif_interlaced_frame_wider_than_the_screen", gif(1, 4000, 65535, 4000, true), std::uint64_t{64} << 20,
       no_memory("GIF")},
      // Its rows are decoded, seen or not.
      {"gif_frame_over_the_pixel_limit", gif(1, 1, 65535, 65535, false), {}, too_big("GIF", 65535, 65535)},
      {"tiff_30000_square", tiff(30000, 30000, 3, 8), {}, too_big("TIFF", 30000, 30000)},
      {"tiff_32768_wide", tiff(32768, 1, 3, 8), {}, too_big("TIFF", 32768, 1)},
      // 4 MiB of pixels, 4 MiB of RGBA rows and an 8 MiB tile.
      {"tiff_tile_beyond_memory", tiff(1024, 1024, 4, 16, true), std::uint64_t{12} << 20, no_memory("TIFF")},
      {"webp_16383_square_in_a_tiny_file", webp(16383, 16383), std::uint64_t{512} << 20, no_memory("WebP")},
      {"webp_over_the_pixel_limit", webp(64, 64), {}, too_big("WebP", 64, 64), 64 * 64 - 1},
      // 16 MiB of pixels, 16 MiB of decoded frame and 32 MiB of the decoder's own.
      {"webp_lossless_buffers_beyond_memory", webp(2048, 2048), std::uint64_t{48} << 20, no_memory("WebP")},
      {"heic_20000_square", heif("heic-opaque.heic", 20000, 20000), {}, too_big("HEIF", 20000, 20000)},
      {"avif_20000_square", heif("avif-opaque.avif", 20000, 20000), {}, too_big("AVIF", 20000, 20000)},
      // 1.6 MB of pixels and 6.6 MB of libheif's planes and RGB (16 bytes a pixel past 8 bits).
      {"heic_planes_beyond_memory", heif("heic-10bit.heic", 640, 640), std::uint64_t{4} << 20, no_memory("HEIF")},
      {"heic_grid_larger_than_the_picture", heic_grid(4000, 4000), std::uint64_t{64} << 20,
       base::sj("HEIF ｴﾗｰ: a canvas of 4000 x 4000 pixels for a picture of 24 x 16")},
      // From one byte on, libheif would read a canvas of 6144 x 6144 ending past the box.
      {"heic_grid_data_past_its_box",
       heic_grid(0x18, 0x18, 1),
       {},
       base::sj("HEIF ｴﾗｰ: a grid or overlay whose data cannot be read")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reported = c.memory;
    const picture::MemoryReading previous = picture::set_memory_reading(reported_memory);
    EXPECT_ERROR(Picture::FromBytes(c.file, "", c.max_pixels, {}, true), c.message);
    picture::set_memory_reading(previous);
  }
}

}  // namespace
