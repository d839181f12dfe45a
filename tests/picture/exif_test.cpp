/*
 * Feeds hand-built Exif blocks to the orientation and date readers, then puts such blocks into
 * real picture files and decodes those. The payloads are assembled byte by byte, so a case can
 * break one field and leave the rest intact. Tests of the readers alone expect upright (1) or no
 * date for what cannot be read. Tests of whole files go through picture::Picture and compare the
 * size, corner colours or day it reports. The case tables are positional, so their rows must
 * follow the order of the struct fields above them.
 */
#include "picture/exif.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "picture/picture.h"
#include "support/pictures.h"
#include "support/test_support.h"

namespace {

using fixtures::bytes;

// An APP1 payload: the signature, then a TIFF block in either byte order whose first directory
// holds the given entries (tag, type, count, first value).
struct Entry {
  // The type decides how exif() lays out the value: type 3 fills two bytes of the four-byte field,
  // other types fill four. The count is written as given, even where it does not match the value.
  int tag, type;
  unsigned count, value;
};

// The directory starts ifd_offset bytes into the TIFF block: after padding when that is close, or
// nowhere when it is far.
std::string exif(bool little, const std::vector<Entry>& entries, unsigned ifd_offset = 8) {
  // Every number in the block goes through these two lambdas, so the byte order is decided in one
  // place. The value 0x0112 becomes 12 01 when little-endian and 01 12 when big-endian.
  auto u16 = [little](unsigned v) {
    return little ? bytes({int(v & 0xFF), int(v >> 8 & 0xFF)}) : bytes({int(v >> 8 & 0xFF), int(v & 0xFF)});
  };
  // The two halves must swap as well as the bytes within them: 8 becomes 08 00 00 00 little-endian
  // and 00 00 00 08 big-endian.
  auto u32 = [&](unsigned v) { return little ? u16(v & 0xFFFF) + u16(v >> 16) : u16(v >> 16) + u16(v & 0xFFFF); };
  // The explicit length 6 keeps the two NULs of the signature, which a plain C string conversion
  // would drop. The offset counts from the byte order mark, not from the start of the payload.
  std::string s = std::string("Exif\0\0", 6) + (little ? "II" : "MM") + u16(42) + u32(ifd_offset);
  // The eight header bytes are already written, so an offset of 40 needs 32 bytes of padding. An
  // offset below 8 must not be passed, because the unsigned subtraction would wrap. For a far
  // offset the directory still follows the header, but the offset does not point at it.
  if (ifd_offset < 64) s += std::string(ifd_offset - 8, '\0');
  s += u16(static_cast<unsigned>(entries.size()));
  for (const Entry& e : entries) {
    s += u16(unsigned(e.tag)) + u16(unsigned(e.type)) + u32(e.count);
    // A short sits in the first two bytes of the field in both byte orders. A big-endian 6 is 00
    // 06 00 00 here, while u32 would give 00 00 00 06 and a reader of the first two bytes would
    // see 0.
    s += e.type == 3 ? u16(e.value) + u16(0) : u32(e.value);
  }
  // A next-directory offset of zero ends the chain of directories.
  return s + u32(0);
}

// Passes the size along with the pointer, since the payloads contain NUL bytes and some are cut on
// purpose.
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
  // With one entry this is 32 bytes: signature 0-5, byte order mark 6-7, magic 8-9, directory
  // offset 10-13, entry count 14-15, entry 16-27, next offset 28-31. The substr calls below cut at
  // these places.
  const std::string good = exif(true, {{kOrientation, kShort, 1, 6}});
  // The entry cut short keeps 9 of its 12 bytes, so only the first byte of the value field is left
  // and the tag must not count. With a count of 65535 and a single whole entry, the tag is still
  // found, because it comes before the data runs out.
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
// The index is the quarter: 0 top left, 1 top right, 2 bottom left, 3 bottom right.
// quarters_jpeg() paints by this order and quarter() turns it back into a letter, so reordering
// the colours changes both together.
constexpr std::array<std::uint32_t, 4> kRgb = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};

std::string quarters_jpeg(J_COLOR_SPACE input) {
  std::vector<std::uint8_t> samples;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      // The row adds 0 or 2 and the column 0 or 1: pixel (25, 5) gives 0 + 1, green, and pixel (3,
      // 13) gives 2 + 0, blue.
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
    // A marker's length counts its own two bytes but not the FF E1 before it. A 32-byte payload is
    // therefore written as 34, 00 22. The field has 16 bits, so a payload may be at most 65533
    // bytes.
    const std::size_t n = p.size() + 2;
    markers += bytes({0xFF, 0xE1, int(n >> 8), int(n & 0xFF)}) + p;
  }
  // Offset 2 is just behind the two-byte start-of-image marker. The payloads keep their order, and
  // an empty list returns the file unchanged.
  return jpeg.insert(2, markers);
}

// The nearest of the four colours, as the letter of the stored quarter it came from.
char quarter(std::uint32_t pixel) {
  // JPEG is lossy, so a pixel is matched to the closest colour and not compared exactly. The
  // distance is the sum of the three channel differences: 0xFFFE0102 is 1 + 1 + 2 = 4 away from
  // red. The top byte is left out, and a tie keeps the earlier colour.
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
  // True for orientations 5 to 8, which swap width and height: the 40 x 24 picture is then shown
  // as 24 x 40.
  bool sideways;
  // The stored quarters (A top left, B top right, C bottom left, D bottom right) seen at the
  // upright picture's top left, top right, bottom left and bottom right.
  const char* corners;
};

// Even orientations are written little-endian and odd ones big-endian, so the JPEG cases cover
// both byte orders without a table of their own.
std::string tag(int orientation) {
  return exif(orientation % 2 == 0, {{kOrientation, kShort, 1, unsigned(orientation)}});
}

TEST(JpegOrientation, EachOfTheEightTurnsGivesTheUprightSizeAndCorners) {
  const std::string xmp = "http://ns.adobe.com/xap/1.0/" + bytes({0}) + "<x/>";
  // For orientation 6 the stored rows AB and CD turn clockwise into CA and DB, read off as CADB.
  // No two orientations share a corner string, so a mix-up of two turns shows. The broken tag ends
  // 4 bytes into its entry and must leave the picture as stored.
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
    // The size is asked for before Decode, so it must already be the upright one when the picture
    // has only been loaded.
    EXPECT_EQ(pic->Width(), w);
    EXPECT_EQ(pic->Height(), h);
    const picture::Pixels& px = pic->Decode(nullptr);
    // These stop the test rather than carry on, because the corner lookups below index the pixels
    // by w and h.
    ASSERT_EQ(px.width, w);
    ASSERT_EQ(px.height, h);
    const auto at = [&](int x, int y) { return quarter(px.data[std::size_t(y) * w + x]); };
    // The outermost pixels lie well away from the borders between quarters, where compression
    // mixes the colours.
    const std::string corners = {at(0, 0), at(w - 1, 0), at(0, h - 1), at(w - 1, h - 1)};
    EXPECT_EQ(corners, c.corners);
  }
}

// The day taken, from the Exif directory's DateTimeOriginal or the first directory's DateTime.
using fixtures::tiff_block;
using fixtures::tiff_text;
using fixtures::TiffField;
using picture::DateTaken;
// The first is looked up in the first directory, the second in the Exif directory, and the third
// is the first directory's entry that points to the Exif directory.
constexpr std::uint16_t kDateTime = 0x0132, kOriginal = 0x9003, kExifDirectory = 0x8769;
// Nineteen characters each, twenty with the closing NUL, which is where the counts 19 and 20 in
// the cases come from. The two differ in year, month and day, so a date taken from the wrong tag
// cannot pass.
const std::string kTaken = "2019:07:14 09:30:00", kChanged = "2021:01:02 03:04:05";
// Must be kept equal to the dates in the two texts above; nothing derives one from the other.
constexpr DateTaken kTakenDay{2019, 7, 14}, kChangedDay{2021, 1, 2};

// A little-endian block with the date taken in the Exif directory and the date changed in the first.
std::string dated_block() { return tiff_block(true, {tiff_text(kDateTime, kChanged)}, {tiff_text(kOriginal, kTaken)}); }

// Takes the bare TIFF block, starting at its byte order mark, without the signature that APP1 puts
// in front.
std::optional<DateTaken> date_of(const std::string& tiff) {
  return picture::tiff_date_taken(reinterpret_cast<const unsigned char*>(tiff.data()), tiff.size());
}

TEST(ExifDateTaken, ReadsTheOriginalElseTheChangedDateAndNothingBroken) {
  // Takes a whole field, so a case can give a type, count or offset that does not fit its text.
  // The text helper below is for cases where only the wording matters.
  const auto original = [](TiffField f) { return tiff_block(true, {}, {std::move(f)}); };
  const auto text = [](const std::string& date) { return tiff_block(true, {}, {tiff_text(kOriginal, date)}); };
  const std::string good = original(tiff_text(kOriginal, kTaken));
  // Spaces or NULs behind the time are accepted, but other text such as a Z is not. The day is
  // checked against the calendar: 29 February passes in 2020 and fails in 2019. An unusable
  // original date does not end the search, since the changed date is still taken.
  const struct {
    const char* name;
    std::string tiff;
    std::optional<DateTaken> expected;
  } cases[] = {
      {"original_before_changed", dated_block(), kTakenDay},
      {"big_endian", tiff_block(false, {tiff_text(kDateTime, kChanged)}, {tiff_text(kOriginal, kTaken)}), kTakenDay},
      {"changed_alone", tiff_block(true, {tiff_text(kDateTime, kChanged)}), kChangedDay},
      {"original_alone", good, kTakenDay},
      {"broken_original_gives_the_changed",
       tiff_block(true, {tiff_text(kDateTime, kChanged)}, {tiff_text(kOriginal, "0000:00:00 00:00:00")}), kChangedDay},
      {"exif_directory_beyond_end",
       tiff_block(true, {tiff_text(kDateTime, kChanged), fixtures::tiff_number(true, kExifDirectory, 4, 0xFFFFFF00u)}),
       kChangedDay},
      {"no_dates", tiff_block(true, {tiff_text(0x010F, "Camera")}, {tiff_text(0x9004, kTaken)}), std::nullopt},
      // As cameras write it.
      {"without_its_nul", original({kOriginal, 2, 19, kTaken}), kTakenDay},
      {"spaces_behind", text(kTaken + "   "), kTakenDay},
      {"nuls_behind", original({kOriginal, 2, 24, kTaken + std::string(5, '\0')}), kTakenDay},
      {"leap_day", text("2020:02:29 23:59:59"), DateTaken{2020, 2, 29}},
      // No date.
      {"all_zeros", text("0000:00:00 00:00:00"), std::nullopt},
      {"blanks", text("    :  :     :  :  "), std::nullopt},
      {"not_a_leap_year", text("2019:02:29 12:00:00"), std::nullopt},
      {"thirty_first_of_april", text("2019:04:31 12:00:00"), std::nullopt},
      {"month_13", text("2019:13:01 12:00:00"), std::nullopt},
      {"day_0", text("2019:07:00 12:00:00"), std::nullopt},
      {"hour_24", text("2019:07:14 24:00:00"), std::nullopt},
      {"dashes", text("2019-07-14 09:30:00"), std::nullopt},
      {"text_behind", text(kTaken + "Z"), std::nullopt},
      {"date_alone", text("2019:07:14"), std::nullopt},
      {"sign_in_a_number", text("2019:+7:14 09:30:00"), std::nullopt},
      {"undefined_type", original({kOriginal, 7, 20, kTaken + '\0'}), std::nullopt},
      {"huge_count", original({kOriginal, 2, 0xFFFFFFFFu, kTaken + '\0'}), std::nullopt},
      {"text_beyond_end", original({kOriginal, 2, 20, kTaken + '\0', 0xFFFFFFF0u}), std::nullopt},
      {"text_cut_by_the_end", good.substr(0, good.size() - 6), std::nullopt},
      {"directory_cut_short", good.substr(0, 12), std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(date_of(c.tiff), c.expected) << c.name;
}

// The same block as JPEG's APP1 marker and HEIF's Exif item hold it.
TEST(ExifDateTaken, FindsTheBlockInEachWrapping) {
  const std::string tiff = dated_block(), signature("Exif\0\0", 6);
  // The item's leading offset is big-endian whatever the block's own byte order, and counts from
  // the end of its four bytes. An offset of 6 thus skips the signature. The largest one,
  // 0xFFFFFFFF, would wrap to 3 if 4 were added to it in 32 bits.
  const auto offset = [](std::uint32_t v) {
    return bytes({int(v >> 24), int(v >> 16 & 0xFF), int(v >> 8 & 0xFF), int(v & 0xFF)});
  };
  using Reader = std::optional<DateTaken> (*)(const unsigned char*, std::size_t);
  const struct {
    const char* name;
    // Both readers have this signature, so one table can run either of them over its payloads.
    Reader reader;
    std::string payload;
    std::optional<DateTaken> expected;
  } cases[] = {
      {"app1", picture::exif_date_taken, signature + tiff, kTakenDay},
      {"app1_without_signature", picture::exif_date_taken, tiff, std::nullopt},
      {"item", picture::exif_item_date_taken, offset(0) + tiff, kTakenDay},
      {"item_past_its_signature", picture::exif_item_date_taken, offset(6) + signature + tiff, kTakenDay},
      {"item_with_its_signature", picture::exif_item_date_taken, offset(0) + signature + tiff, kTakenDay},
      {"item_offset_beyond_end", picture::exif_item_date_taken, offset(0xFFFFFFFFu) + tiff, std::nullopt},
      {"item_cut_in_its_offset", picture::exif_item_date_taken, offset(0).substr(0, 3), std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.reader(reinterpret_cast<const unsigned char*>(c.payload.data()), c.payload.size()), c.expected)
        << c.name;
}

// The PNG fixture with an eXIf chunk of the block after its header chunk.
std::string png_with_exif(const std::string& tiff) {
  const std::string png = testing_support::read_file(std::string(POMURIKA_FORMAT_FIXTURES) + "/png-rgb8.png");
  // Type and data are kept together because a PNG chunk's checksum covers both, but not the length
  // in front of them.
  const std::string body = "eXIf" + tiff;
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char c : body) {
    // The cast keeps bytes from 0x80 up from being sign-extended, which would flip the upper 24
    // bits of the checksum.
    crc ^= static_cast<unsigned char>(c);
    for (int k = 0; k < 8; ++k) crc = crc >> 1 ^ (crc & 1 ? 0xEDB88320u : 0);
  }
  crc ^= 0xFFFFFFFFu;
  const auto be = [](std::uint32_t v) {
    return bytes({int(v >> 24), int(v >> 16 & 0xFF), int(v >> 8 & 0xFF), int(v & 0xFF)});
  };
  // 8 bytes of signature, 8 of the header chunk's length and type, 13 of its data and 4 of its
  // checksum: the new chunk goes in at byte 33, ahead of the image data.
  const std::size_t after_header = 8 + 8 + 13 + 4;
  // The length is that of the block alone; the four type letters in body are not counted.
  return png.substr(0, after_header) + be(static_cast<std::uint32_t>(tiff.size())) + body + be(crc) +
         png.substr(after_header);
}

// A 2 x 2 grey TIFF file whose own directories hold the dates: the picture's tags, and more.
std::string tiff_file(std::vector<TiffField> dates, const std::vector<TiffField>& exif) {
  const auto n = [](std::uint16_t tag, std::uint16_t type, std::uint32_t v) {
    return fixtures::tiff_number(true, tag, type, v);
  };
  // Entry 5, tag 273, is where the pixels start, and its 0 is a placeholder replaced below by
  // index, so nothing may be inserted before it. Tag 279 gives the strip's length, 2 x 2 x 1 = 4
  // bytes.
  std::vector<TiffField> first = {n(256, 3, 2), n(257, 3, 2), n(258, 3, 8), n(259, 3, 1), n(262, 3, 1),
                                  n(273, 4, 0), n(277, 3, 1), n(278, 3, 2), n(279, 4, 4)};
  // Appending keeps the tags ascending, as TIFF asks: DateTime is 0x0132, or 306, above the last
  // of the picture's own tags, 279.
  first.insert(first.end(), dates.begin(), dates.end());
  // The pixels follow the directories: where they start is known once they are laid out.
  first[5] = n(273, 4, static_cast<std::uint32_t>(tiff_block(true, first, exif).size()));
  // The block is built again with the real offset. Only a number changed, so its length is the one
  // measured and the four grey pixels land exactly there.
  return tiff_block(true, first, exif) + bytes({0, 85, 170, 255});
}

// Returns an empty string on success and otherwise the command, so that a failed comparison with
// "" names the tool call whose own output was discarded.
std::string run_tool(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0 ? "" : "failed: " + command;
}

// Each decoder gives the day from what it reads anyway, and none from a file without it.
TEST(DateTaken, EachFormatGivesItFromItsOwnExif) {
  const std::string fixtures_dir = POMURIKA_FORMAT_FIXTURES;
  const testing_support::TempDir dir;
  const std::string jpeg = fixtures::make_jpeg({}, fixtures::gradient(32, 24));
  const std::string dated_jpeg = fixtures::with_exif(jpeg, dated_block());
  // WebP and HEIC as their own tools write them, the block taken from the files given.
  testing_support::write_file(dir.file("dated.jpg"), dated_jpeg);
  testing_support::write_file(dir.file("exif"), dated_block());
  // A failed tool ends the test here, since the cases below read the files these two commands
  // write.
  ASSERT_EQ(run_tool("webpmux -set exif " + dir.file("exif") + " " + fixtures_dir + "/webp-lossless.webp -o " +
                     dir.file("dated.webp")),
            "");
  ASSERT_EQ(run_tool("heif-enc -q 50 " + dir.file("dated.jpg") + " -o " + dir.file("dated.heic")), "");
  // The orientation-only files do have an Exif block, so they show that a block without a date
  // gives no day, apart from the case of having no block.
  const struct {
    const char* name;
    std::string file, ext;
    std::optional<DateTaken> expected;
  } cases[] = {
      {"jpeg", dated_jpeg, "jpg", kTakenDay},
      {"jpeg_changed_only", fixtures::with_exif(jpeg, tiff_block(true, {tiff_text(kDateTime, kChanged)})), "jpg",
       kChangedDay},
      {"jpeg_zeros", fixtures::with_exif(jpeg, tiff_block(true, {tiff_text(kDateTime, "0000:00:00 00:00:00")})), "jpg",
       std::nullopt},
      {"jpeg_orientation_only", fixtures::with_orientation(jpeg, 6), "jpg", std::nullopt},
      {"jpeg_without_exif", jpeg, "jpg", std::nullopt},
      {"png", png_with_exif(dated_block()), "png", kTakenDay},
      {"png_orientation_only", testing_support::read_file(fixtures_dir + "/png-exif-6.png"), "png", std::nullopt},
      {"webp", testing_support::read_file(dir.file("dated.webp")), "webp", kTakenDay},
      {"webp_orientation_only", testing_support::read_file(fixtures_dir + "/webp-exif-8-prefixed.webp"), "webp",
       std::nullopt},
      {"tiff", tiff_file({tiff_text(kDateTime, kChanged)}, {tiff_text(kOriginal, kTaken)}), "tif", kTakenDay},
      {"tiff_changed_only", tiff_file({tiff_text(kDateTime, kChanged)}, {}), "tif", kChangedDay},
      {"tiff_without_dates", testing_support::read_file(fixtures_dir + "/tiff-rgb8.tif"), "tif", std::nullopt},
      {"heic", testing_support::read_file(dir.file("dated.heic")), "heic", kTakenDay},
      {"heic_orientation_only", testing_support::read_file(fixtures_dir + "/heic-irot-exif-6.heic"), "heic",
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto pic = picture::Picture::FromBytes(c.file, c.ext, picture::kMaxPixels, {}, true);
    // The date is asked for before Decode, so it must be known from loading alone. Decoding
    // afterwards checks that the added block leaves the picture readable.
    EXPECT_EQ(pic->DateTaken(), c.expected);
    EXPECT_TRUE(pic->Decode({}).data);
  }
}

}  // namespace
