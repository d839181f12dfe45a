#include "picture/exif.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/pictures.h"
#include "picture/picture.h"

namespace {

using fixtures::bytes;

// An APP1 payload: the signature, then a TIFF block in either byte order whose first directory
// holds the given entries (tag, type, count, first value).
struct Entry {
  int tag, type;
  unsigned count, value;
};

// The directory starts ifd_offset bytes into the TIFF block: after padding when that is close, or
// nowhere when it is far.
std::string exif(bool little, const std::vector<Entry>& entries, unsigned ifd_offset = 8) {
  auto u16 = [little](unsigned v) {
    return little ? bytes({int(v & 0xFF), int(v >> 8 & 0xFF)}) : bytes({int(v >> 8 & 0xFF), int(v & 0xFF)});
  };
  auto u32 = [&](unsigned v) { return little ? u16(v & 0xFFFF) + u16(v >> 16) : u16(v >> 16) + u16(v & 0xFFFF); };
  std::string s = std::string("Exif\0\0", 6) + (little ? "II" : "MM") + u16(42) + u32(ifd_offset);
  if (ifd_offset < 64) s += std::string(ifd_offset - 8, '\0');
  s += u16(static_cast<unsigned>(entries.size()));
  for (const Entry& e : entries) {
    s += u16(unsigned(e.tag)) + u16(unsigned(e.type)) + u32(e.count);
    s += e.type == 3 ? u16(e.value) + u16(0) : u32(e.value);
  }
  return s + u32(0);
}

int read(const std::string& payload) {
  return picture::exif_orientation(reinterpret_cast<const unsigned char*>(payload.data()), payload.size());
}

constexpr int kOrientation = 0x0112, kShort = 3, kLong = 4;

struct ReaderCase {
  const char* name;
  std::string payload;
  int expected;
};

TEST(ExifOrientation, ReadsTheTagAndFallsBackToUprightOnAnythingElse) {
  const std::string good = exif(true, {{kOrientation, kShort, 1, 6}});
  const ReaderCase cases[] = {
      {"little_endian", good, 6},
      {"big_endian", exif(false, {{kOrientation, kShort, 1, 8}}), 8},
      {"after_other_tags", exif(false, {{0x010F, 2, 4, 0}, {0x0110, 2, 4, 0}, {kOrientation, kShort, 1, 3}}), 3},
      {"directory_further_on", exif(true, {{kOrientation, kShort, 1, 5}}, 40), 5},
      {"no_tag", exif(true, {{0x010F, 2, 4, 0}}), 1},
      {"empty_directory", exif(true, {}), 1},
      {"value_zero", exif(true, {{kOrientation, kShort, 1, 0}}), 1},
      {"value_nine", exif(true, {{kOrientation, kShort, 1, 9}}), 1},
      {"long_type", exif(true, {{kOrientation, kLong, 1, 6}}), 1},
      {"two_values", exif(true, {{kOrientation, kShort, 2, 6}}), 1},
      {"directory_beyond_end", exif(true, {{kOrientation, kShort, 1, 6}}, 0xFFFFFFF0u), 1},
      {"entry_cut_short", good.substr(0, 6 + 8 + 2 + 9), 1},
      {"count_beyond_end", good.substr(0, 6 + 8) + bytes({0xFF, 0xFF}) + good.substr(16, 12), 6},
      {"wrong_byte_order_mark", "Exif" + bytes({0, 0}) + "IM" + good.substr(8), 1},
      {"wrong_magic", good.substr(0, 8) + bytes({43, 0}) + good.substr(10), 1},
      {"xmp_block", "http://ns.adobe.com/xap/1.0/" + bytes({0}) + good.substr(6), 1},
      {"signature_only", "Exif" + bytes({0, 0}), 1},
      {"empty", "", 1},
  };
  for (const ReaderCase& c : cases) EXPECT_EQ(read(c.payload), c.expected) << c.name;
}

// A stored picture of 40 x 24 pixels whose quarters are red, green, blue and white.
constexpr int kW = 40, kH = 24;
enum Colour { Red, Green, Blue, White };
constexpr std::array<std::uint32_t, 4> kRgb = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};

std::string quarters_jpeg(J_COLOR_SPACE input) {
  std::vector<std::uint8_t> samples;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const std::uint32_t c = kRgb[(y < kH / 2 ? 0 : 2) + (x < kW / 2 ? 0 : 1)];
      const std::uint8_t r = c >> 16, g = c >> 8 & 0xFF, b = c & 0xFF;
      // CMYK with an Adobe marker is stored inverted: the colour itself, and no black ink.
      if (input == JCS_CMYK)
        samples.insert(samples.end(), {r, g, b, 255});
      else
        samples.insert(samples.end(), {r, g, b});
    }
  return fixtures::make_jpeg({.width = kW, .height = kH, .input = input}, samples);
}

// The file with APP1 markers put right after its start-of-image marker.
std::string with_app1(std::string jpeg, const std::vector<std::string>& payloads) {
  std::string markers;
  for (const std::string& p : payloads) {
    const std::size_t n = p.size() + 2;
    markers += bytes({0xFF, 0xE1, int(n >> 8), int(n & 0xFF)}) + p;
  }
  return jpeg.insert(2, markers);
}

// The nearest of the four colours, as the letter of the stored quarter it came from.
char quarter(std::uint32_t pixel) {
  int best = 0;
  long best_distance = -1;
  for (int i = 0; i < 4; ++i) {
    long d = 0;
    for (int shift : {0, 8, 16}) d += std::labs(long(pixel >> shift & 0xFF) - long(kRgb[i] >> shift & 0xFF));
    if (best_distance < 0 || d < best_distance) best = i, best_distance = d;
  }
  return "ABCD"[best];
}

struct OrientationCase {
  const char* name;
  J_COLOR_SPACE input;
  std::vector<std::string> app1;
  bool sideways;
  // The stored quarters (A top left, B top right, C bottom left, D bottom right) seen at the
  // upright picture's top left, top right, bottom left and bottom right.
  const char* corners;
};

std::string tag(int orientation) {
  return exif(orientation % 2 == 0, {{kOrientation, kShort, 1, unsigned(orientation)}});
}

TEST(JpegOrientation, EachOfTheEightTurnsGivesTheUprightSizeAndCorners) {
  const std::string xmp = "http://ns.adobe.com/xap/1.0/" + bytes({0}) + "<x/>";
  const OrientationCase cases[] = {
      {"none", JCS_RGB, {}, false, "ABCD"},
      {"1_upright", JCS_RGB, {tag(1)}, false, "ABCD"},
      {"2_mirrored", JCS_RGB, {tag(2)}, false, "BADC"},
      {"3_half_turn", JCS_RGB, {tag(3)}, false, "DCBA"},
      {"4_upside_down_mirror", JCS_RGB, {tag(4)}, false, "CDAB"},
      {"5_main_diagonal", JCS_RGB, {tag(5)}, true, "ACBD"},
      {"6_quarter_clockwise", JCS_RGB, {tag(6)}, true, "CADB"},
      {"7_other_diagonal", JCS_RGB, {tag(7)}, true, "DBCA"},
      {"8_quarter_anticlockwise", JCS_RGB, {tag(8)}, true, "BDAC"},
      {"after_an_xmp_block", JCS_RGB, {xmp, tag(6)}, true, "CADB"},
      {"broken_tag", JCS_RGB, {tag(6).substr(0, 20)}, false, "ABCD"},
      {"cmyk_mirrored", JCS_CMYK, {tag(2)}, false, "BADC"},
      {"cmyk_quarter_clockwise", JCS_CMYK, {tag(6)}, true, "CADB"},
  };
  for (const OrientationCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto pic = picture::Picture::FromBytes(with_app1(quarters_jpeg(c.input), c.app1), "jpg");
    const int w = c.sideways ? kH : kW, h = c.sideways ? kW : kH;
    EXPECT_EQ(pic->Width(), w);
    EXPECT_EQ(pic->Height(), h);
    const picture::Pixels& px = pic->Decode(nullptr);
    ASSERT_EQ(px.width, w);
    ASSERT_EQ(px.height, h);
    const auto at = [&](int x, int y) { return quarter(px.data[std::size_t(y) * w + x]); };
    const std::string corners = {at(0, 0), at(w - 1, 0), at(0, h - 1), at(w - 1, h - 1)};
    EXPECT_EQ(corners, c.corners);
  }
}

}  // namespace
