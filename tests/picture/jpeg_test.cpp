/*
 * Builds JPEG files in memory from computed samples and checks what Picture makes of them.
 * FromBytes settles the shown size or throws; Decode then produces the pixels, sends progress
 * reports and can throw in its turn, so a bad header and bad data are tested at different calls.
 * Lossy results are compared with computed colours or another decoding within a tolerance,
 * refusals by their exact message. Recorder supplies the progress callback and a fake clock that
 * share one time value, which makes the spacing of reports repeatable. The later tests repeat the
 * decoding under a Fit bound, where libjpeg's own scaling and a further shrink work together.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

// clang-format off
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "base/cp932.h"
#include "fit_check.h"
#include "picture/picture.h"
#include "refusals.h"
#include "support/pictures.h"
#include "support/test_support.h"

namespace {

using picture::Picture;
using picture::Stage;

// Selects both the sample layout handed to the encoder and the formula for the colours expected
// back.
enum class Kind { Rgb, Grey, CmykInverted, CmykPlain };

// The two vectors run in step by pixel, not by byte: a pixel has 3, 1 or 4 entries in samples,
// depending on the kind, but one in expected. The expected value carries no alpha, which the
// decode test checks separately.
struct Sampled {
  std::vector<std::uint8_t> samples;
  std::vector<std::uint32_t> expected;  // 0xRRGGBB
};

// The gradient in the input colour space of each kind, and the colours it should decode to.
Sampled sampled(Kind kind, int w, int h) {
  const std::vector<std::uint8_t> rgb = fixtures::gradient(w, h);
  Sampled s;
  for (int i = 0; i < w * h; ++i) {
    const unsigned r = rgb[3 * i], g = rgb[3 * i + 1], b = rgb[3 * i + 2];
    // A ramp of black ink from 0 at the left edge to 100 at the right, so w must be at least 2.
    // With w = 45, x = 22 gives 2200 / 44 = 50.
    const unsigned ink = static_cast<unsigned>((i % w) * 100 / (w - 1));
    switch (kind) {
      case Kind::Rgb:
        s.samples.insert(s.samples.end(), {std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)});
        s.expected.push_back(r << 16 | g << 8 | b);
        break;
      case Kind::Grey: {
        // Blue plays no part in the grey. Since the sample is itself the grey level, the same
        // value is expected in the three channels.
        const unsigned v = (r + g) / 2;
        s.samples.push_back(std::uint8_t(v));
        s.expected.push_back(v << 16 | v << 8 | v);
        break;
      }
      case Kind::CmykInverted: {
        const unsigned k = 255 - ink;  // stored inverted: 255 is no black ink
        s.samples.insert(s.samples.end(), {std::uint8_t(r), std::uint8_t(g), std::uint8_t(b), std::uint8_t(k)});
        // Ink darkens by multiplication: r = 200 under ink 100 has k = 155 and gives 200 * 155 /
        // 255 = 121.
        s.expected.push_back((r * k / 255) << 16 | (g * k / 255) << 8 | (b * k / 255));
        break;
      }
      case Kind::CmykPlain:
        // Here the numbers are amounts of ink, so a colour is stored as its complement: r = 200
        // becomes 55, with ink 100 as it stands. The expected colour is again 121, so both CMYK
        // kinds describe the same picture and differ only in how it is stored.
        s.samples.insert(s.samples.end(),
                         {std::uint8_t(255 - r), std::uint8_t(255 - g), std::uint8_t(255 - b), std::uint8_t(ink)});
        s.expected.push_back((r * (255 - ink) / 255) << 16 | (g * (255 - ink) / 255) << 8 | (b * (255 - ink) / 255));
        break;
    }
  }
  return s;
}

struct Case {
  const char* name;
  fixtures::Jpeg jpeg;
  Kind kind;
  // googletest finds this through the argument's type and prints the case name instead of the raw
  // bytes of the struct.
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

// Neither 45 nor 37 is a multiple of 8, so the last block of a row and of a column is only partly
// picture. Cropping that padding wrongly would show in the size or in the edge colours.
const Case kCases[] = {
    {"baseline_colour", {.width = 45, .height = 37}, Kind::Rgb},
    {"progressive_colour", {.width = 45, .height = 37, .progressive = true}, Kind::Rgb},
    {"greyscale", {.width = 45, .height = 37, .input = JCS_GRAYSCALE}, Kind::Grey},
    {"progressive_greyscale", {.width = 45, .height = 37, .input = JCS_GRAYSCALE, .progressive = true}, Kind::Grey},
    {"cmyk_adobe_inverted", {.width = 45, .height = 37, .input = JCS_CMYK}, Kind::CmykInverted},
    {"ycck_adobe_inverted", {.width = 45, .height = 37, .input = JCS_CMYK, .stored = JCS_YCCK}, Kind::CmykInverted},
    {"cmyk_without_adobe_marker",
     {.width = 45, .height = 37, .input = JCS_CMYK, .adobe_marker = false},
     Kind::CmykPlain},
};

class JpegDecode : public testing::TestWithParam<Case> {};

TEST_P(JpegDecode, MatchesTheSourceWithinTolerance) {
  const Case& c = GetParam();
  const Sampled s = sampled(c.kind, c.jpeg.width, c.jpeg.height);
  auto pic = Picture::FromBytes(fixtures::make_jpeg(c.jpeg, s.samples), "jpg");
  ASSERT_EQ(pic->Width(), c.jpeg.width);
  ASSERT_EQ(pic->Height(), c.jpeg.height);
  // The size is already known here although no pixels exist yet; the flag may change only with
  // Decode.
  EXPECT_FALSE(pic->Decoded());
  const picture::Pixels& px = pic->Decode(nullptr);
  EXPECT_TRUE(pic->Decoded());
  ASSERT_EQ(px.width, c.jpeg.width);
  ASSERT_EQ(px.height, c.jpeg.height);
  // The largest difference over all pixels and the three colour channels is gathered first, so
  // that a bad decoding gives one failure with its size and not thousands.
  int worst = 0;
  for (std::size_t i = 0; i < s.expected.size(); ++i) {
    // JPEG has no transparency, so the top byte must be opaque whatever the colour space was.
    ASSERT_EQ(px.data[i] >> 24, 0xFFu) << "pixel " << i;
    for (int shift : {0, 8, 16})
      worst = std::max(worst, std::abs(int((px.data[i] >> shift) & 0xFF) - int((s.expected[i] >> shift) & 0xFF)));
  }
  EXPECT_LE(worst, 8);
}

INSTANTIATE_TEST_SUITE_P(Jpeg, JpegDecode, testing::ValuesIn(kCases),
                         [](const auto& i) { return std::string(i.param.name); });

// The time is the fake clock's value at its latest look; making a report does not advance the
// clock.
struct Report {
  Stage stage;
  int percent;
  std::uint64_t at;
};

// Both callbacks hold a pointer to this object, so it must stay in place and outlive the Decode
// call that uses them.
struct Recorder {
  std::vector<Report> reports;
  std::uint64_t now = 0, step = 0;
  picture::Clock clock() {
    // The step is added before the value is returned: with a step of 600 the first look gives 600,
    // the second 1200. A step left at 0 makes time stand still.
    return [this] { return now += step; };
  }
  picture::Progress progress() {
    return [this](Stage stage, std::uint8_t percent) { reports.push_back({stage, percent, now}); };
  }
};

std::string progressive(int w, int h) {
  return fixtures::make_jpeg({.width = w, .height = h, .progressive = true}, fixtures::gradient(w, h));
}

class JpegProgress : public testing::TestWithParam<std::uint64_t> {};

// A fake clock advancing by the given step at every look: the running reports come at least
// 500 ms apart, with rising percentages, between the start and the end report.
TEST_P(JpegProgress, ThrottledRunningReportsBetweenStartAndEnd) {
  Recorder r;
  r.step = GetParam();
  auto pic = Picture::FromBytes(progressive(256, 256), "jpg");
  pic->Decode(r.progress(), r.clock());
  // Start, end and at least two running reports: with fewer, the spacing check below would have no
  // pair to compare and would pass without testing anything.
  ASSERT_GE(r.reports.size(), 4u);
  EXPECT_EQ(r.reports.front().stage, Stage::Starting);
  EXPECT_EQ(r.reports.front().percent, 0);
  EXPECT_EQ(r.reports.back().stage, Stage::Ending);
  EXPECT_EQ(r.reports.back().percent, 100);
  const Report* last = nullptr;
  for (std::size_t i = 1; i + 1 < r.reports.size(); ++i) {
    const Report& now = r.reports[i];
    ASSERT_EQ(now.stage, Stage::Running);
    // The first running report is measured against 0, so a running report of 0 percent fails too,
    // as does a repeated percentage.
    EXPECT_GT(now.percent, last ? last->percent : 0);
    EXPECT_LT(now.percent, 100);
    if (last) {
      EXPECT_GE(now.at - last->at, 500u);
    }
    last = &now;
  }
}

// At 600 ms a step, a single look is enough to pass the 500 ms interval. At 200 ms it takes three
// looks, 200, 400 and 600, so looks that come too early must be passed over.
INSTANTIATE_TEST_SUITE_P(Jpeg, JpegProgress, testing::Values(600, 200));

// No clock is handed over, so the result rests on real time: the picture is small enough to be
// done before a running report falls due.
TEST(JpegProgress, SmallPictureWithRealClockSendsOnlyStartAndEnd) {
  Recorder r;
  auto pic = Picture::FromBytes(progressive(64, 48), "jpg");
  pic->Decode(r.progress());
  ASSERT_EQ(r.reports.size(), 2u);
  EXPECT_EQ(r.reports[0].stage, Stage::Starting);
  EXPECT_EQ(r.reports[1].stage, Stage::Ending);
  EXPECT_EQ(r.reports[1].percent, 100);
}

// The codes come from jerror.h, so the expected number follows the libjpeg the tests are built
// against.
std::string jpeg_error(int code) { return base::sj("JPEG ｴﾗｰ #") + std::to_string(code); }

// A progressive file whose header is sound and whose second scan header is not: the load
// succeeds, the decoding fails with libjpeg's number after an end report of 0, and is not retried.
// The same when the picture is shrunk while it decodes.
TEST(JpegFailure, DataRejectedMidwayReportsEndWithZeroAndStaysFailed) {
  std::string file = progressive(64, 64);
  // FF DA starts a scan header. Inside coded scan data an FF byte is followed by a stuffed 0 or a
  // restart marker, so the search cannot match there.
  const std::size_t first = file.find("\xFF\xDA");
  const std::size_t second = file.find("\xFF\xDA", first + 2);
  ASSERT_NE(second, std::string::npos);
  // Two marker bytes and two length bytes come before the component count, hence offset 4. The
  // length field still counts the old components, and libjpeg answers the mismatch with
  // JERR_BAD_LENGTH.
  file[second + 4] = 0;  // no components in the scan
  for (picture::Fit fit : {picture::Fit{}, picture::Fit{30, 30}}) {
    SCOPED_TRACE(fit.width);
    auto pic = Picture::FromBytes(file, "jpg", picture::kMaxPixels, fit);
    EXPECT_EQ(pic->Width(), fit.width ? fit.width : 64);
    Recorder r;
    r.step = 600;
    EXPECT_ERROR(pic->Decode(r.progress(), r.clock()), jpeg_error(JERR_BAD_LENGTH));
    ASSERT_GE(r.reports.size(), 2u);
    EXPECT_EQ(r.reports.front().stage, Stage::Starting);
    EXPECT_EQ(r.reports.back().stage, Stage::Ending);
    EXPECT_EQ(r.reports.back().percent, 0);
    EXPECT_TRUE(pic->Failed());
    EXPECT_FALSE(pic->Decoded());

    // The second call must throw again without sending even a start report, so a caller's progress
    // display does not flicker for a picture known to be bad.
    const std::size_t before = r.reports.size();
    EXPECT_THROW(pic->Decode(r.progress(), r.clock()), base::Error);
    EXPECT_EQ(r.reports.size(), before);
  }
}

// A file whose last scan is sent again and again: up to a thousand scans in all it decodes,
// one more and it fails before the rest of the file is read.
TEST(JpegFailure, MoreThanAThousandScansFail) {
  const std::string file = progressive(16, 16);
  const std::size_t last = file.rfind("\xFF\xDA");
  const std::size_t eoi = file.rfind("\xFF\xD9");
  ASSERT_NE(last, std::string::npos);
  ASSERT_EQ(eoi, file.size() - 2);
  std::size_t scans = 0;
  for (std::size_t at = file.find("\xFF\xDA"); at != std::string::npos; at = file.find("\xFF\xDA", at + 2)) ++scans;
  // The slice runs from the last scan's marker up to the end marker. The check that the end marker
  // is the final two bytes keeps anything else out of the copies.
  const std::string scan = file.substr(last, eoi - last);
  // The file's own scans count towards the total: if it has 10, a total of 1000 appends 990 copies
  // before the end marker is put back.
  const auto with_scans = [&](std::size_t total) {
    std::string more = file.substr(0, eoi);
    for (std::size_t i = scans; i < total; ++i) more += scan;
    return more + "\xFF\xD9";
  };
  for (const picture::Fit fit : {picture::Fit{}, picture::Fit{8, 8}}) {
    auto fine = Picture::FromBytes(with_scans(1000), "jpg", picture::kMaxPixels, fit);
    EXPECT_NO_THROW(fine->Decode({}));
    auto endless = Picture::FromBytes(with_scans(1001), "jpg", picture::kMaxPixels, fit);
    EXPECT_ERROR(endless->Decode({}), jpeg_error(JERR_BAD_PROGRESSION));
  }
}

TEST(JpegFailure, TruncatedDataOnlyWarnsAndDecodesWhatIsThere) {
  const int w = 64, h = 64;
  const std::vector<std::uint8_t> rgb = fixtures::gradient(w, h);
  const std::string file = fixtures::make_jpeg({.width = w, .height = h}, rgb);
  // Baseline data runs from top to bottom, so cutting off the last third costs lower rows and
  // leaves the header and the upper rows whole. The picture keeps its full height all the same.
  auto pic = Picture::FromBytes(file.substr(0, file.size() * 2 / 3), "jpg");
  const picture::Pixels& px = pic->Decode(nullptr);
  ASSERT_EQ(px.height, h);
  for (int x = 0; x < w; ++x)  // the top row came before the cut
    EXPECT_NEAR(int((px.data[x] >> 16) & 0xFF), rgb[3 * x], 8) << x;
}

TEST(JpegFailure, ProgressCallbackThatRaisesAbandonsTheDecoding) {
  // The bound of 100 takes the shrinking path: 256 at 3/8 would be 96, too small, so 4/8 gives 128
  // and the rest is shrunk.
  for (picture::Fit fit : {picture::Fit{}, picture::Fit{100, 100}}) {
    SCOPED_TRACE(fit.width);
    Recorder r;
    r.step = 600;
    auto pic = Picture::FromBytes(progressive(256, 256), "jpg", picture::kMaxPixels, fit);
    auto progress = [&](Stage stage, std::uint8_t percent) {
      r.reports.push_back({stage, percent, r.now});
      // The report is stored before the throw, so it counts: start, the first running report and
      // the closing one make the three expected below.
      if (stage == Stage::Running) throw std::runtime_error("window gone");
    };
    EXPECT_THROW(pic->Decode(progress, r.clock()), std::runtime_error);
    ASSERT_EQ(r.reports.size(), 3u);
    EXPECT_EQ(r.reports.back().stage, Stage::Ending);
    EXPECT_EQ(r.reports.back().percent, 0);
    // The exception came from the caller and says nothing about the file, so the picture is not
    // marked as failed, unlike after rejected data.
    EXPECT_FALSE(pic->Failed());
  }
}

struct Rejected {
  const char* name;
  std::string file;
  std::string message;
  // Cases that leave this out run under the normal limit; only a case about the limit itself needs
  // its own number.
  std::uint64_t max_pixels = picture::kMaxPixels;
  friend void PrintTo(const Rejected& c, std::ostream* os) { *os << c.name; }
};

// The size cases alter what the header of a small file announces, so they must be refused on that
// alone. 65000 squared is 4,225,000,000, more than a signed 32-bit integer holds. The last case is
// a sound file of 32 * 24 = 768 pixels under a limit of 767, one pixel over.
std::vector<Rejected> rejected() {
  const std::string small = fixtures::make_jpeg({.width = 32, .height = 24}, fixtures::gradient(32, 24));
  return {
      {"empty", "", jpeg_error(JERR_INPUT_EMPTY)},
      {"not_a_jpeg", "BM not a jpeg at all", jpeg_error(JERR_NO_SOI)},
      {"start_marker_only", "\xFF\xD8", jpeg_error(JERR_NO_IMAGE)},
      {"header_announces_65000_squared", fixtures::with_size(small, 65000, 65000), too_big("JPEG", 65000, 65000)},
      // Past libjpeg's own limit of 65500, its own message.
      {"header_announces_65535_wide", fixtures::with_size(small, 65535, 16), jpeg_error(JERR_IMAGE_TOO_BIG)},
      {"over_the_pixel_limit", small, too_big("JPEG", 32, 24), 32 * 24 - 1},
  };
}

class JpegHeader : public testing::TestWithParam<Rejected> {};

TEST_P(JpegHeader, RejectedAtLoadWithLibjpegNumberOrTheLimitsText) {
  const Rejected& c = GetParam();
  // The error must come from FromBytes itself; Decode is never reached.
  EXPECT_ERROR(Picture::FromBytes(c.file, "jpeg", c.max_pixels), c.message);
}

INSTANTIATE_TEST_SUITE_P(Jpeg, JpegHeader, testing::ValuesIn(rejected()),
                         [](const auto& i) { return std::string(i.param.name); });

// Fitted decoding: libjpeg's scale M/8, then the shrinking of the rest.

// The photo in the input colour space of the file.
std::vector<std::uint8_t> photo_samples(const fixtures::Jpeg& j) {
  const std::vector<std::uint8_t> rgb = fixtures::photo(j.width, j.height);
  if (j.input == JCS_RGB) return rgb;
  std::vector<std::uint8_t> s;
  for (std::size_t i = 0; i < rgb.size(); i += 3) {
    if (j.input == JCS_GRAYSCALE) {
      s.push_back(static_cast<std::uint8_t>((rgb[i] + rgb[i + 1] + rgb[i + 2]) / 3));
    } else {  // CMYK with an Adobe marker is stored inverted: the colour itself, and some black
      // The index moves in threes, so i % 64 runs through 0 to 63 and the stored black stays
      // between 192 and 255: light ink that varies from pixel to pixel without hiding the photo.
      s.insert(s.end(), {rgb[i], rgb[i + 1], rgb[i + 2], static_cast<std::uint8_t>(255 - i % 64)});
    }
  }
  return s;
}

// The expected size keeps the proportions inside the bound: 1200 x 900 within 500 x 500 is limited
// by its width and becomes 500 x 375. libjpeg gets there by way of 600 x 450, as 3/8 would give
// only 450 across.
struct FitCase {
  const char* name;
  fixtures::Jpeg jpeg;
  picture::Fit fit;
  int width, height;  // shown
  friend void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }
};

// 1200 x 900 at 4/8 is 600 x 450, at 3/8 450 x 338, at 1/8 150 x 113.
const FitCase kFitCases[] = {
    {"baseline_half_then_shrunk", {.width = 1200, .height = 900}, {500, 500}, 500, 375},
    {"progressive_half_then_shrunk", {.width = 1200, .height = 900, .progressive = true}, {500, 500}, 500, 375},
    {"baseline_exactly_half", {.width = 1200, .height = 900}, {600, 800}, 600, 450},
    {"baseline_three_eighths_then_shrunk", {.width = 1200, .height = 900}, {440, 440}, 440, 330},
    {"baseline_eighth_then_shrunk", {.width = 1200, .height = 900}, {120, 1000}, 120, 90},
    {"odd_sides", {.width = 1001, .height = 667}, {300, 300}, 300, 200},
    {"greyscale", {.width = 1200, .height = 900, .input = JCS_GRAYSCALE}, {500, 500}, 500, 375},
    {"cmyk_adobe_inverted", {.width = 1200, .height = 900, .input = JCS_CMYK}, {500, 500}, 500, 375},
};

class JpegFit : public testing::TestWithParam<FitCase> {};

TEST_P(JpegFit, DecodesAtTheShownSizeCloseToImageMagickResize) {
  const FitCase& c = GetParam();
  testing_support::TempDir dir;
  const std::string path = dir.file("photo.jpg");
  testing_support::write_file(path, fixtures::make_jpeg(c.jpeg, photo_samples(c.jpeg)));
  // On a scale of 255, 30 dB is a root mean square error of about 8 levels, which leaves room for
  // lossy coding and a different resampling filter but not for a shifted or wrongly coloured
  // picture.
  EXPECT_GE(fitted_psnr(path, c.fit, c.width, c.height), 30.0);
}

INSTANTIATE_TEST_SUITE_P(Jpeg, JpegFit, testing::ValuesIn(kFitCases),
                         [](const auto& i) { return std::string(i.param.name); });

// The stored samples of an upright picture that a camera turned so that orientation 3 or 6
// turns it back.
std::vector<std::uint8_t> stored_turned(const std::vector<std::uint8_t>& upright, int w, int h, int orientation) {
  std::vector<std::uint8_t> s;
  const bool sideways = orientation == 6;
  const int sw = sideways ? h : w, sh = sideways ? w : h;
  for (int y = 0; y < sh; ++y)
    for (int x = 0; x < sw; ++x) {
      // Finds the upright pixel for each stored position. For 960 x 720 and orientation 6 the
      // stored picture is 720 x 960 and its first pixel is the upright top right, (959, 0). Any
      // other orientation is handled as a half turn, where the first pixel is (959, 719).
      const int ux = sideways ? w - 1 - y : w - 1 - x, uy = sideways ? x : h - 1 - y;
      const std::uint8_t* p = upright.data() + (static_cast<std::size_t>(uy) * w + ux) * 3;
      s.insert(s.end(), p, p + 3);
    }
  return s;
}

// Shrinking works on the stored rows; what it makes must land turned like the picture itself.
TEST(JpegFit, TurnedFileShowsLikeTheSamePictureStoredUpright) {
  const int w = 960, h = 720;
  const std::vector<std::uint8_t> upright = fixtures::photo(w, h);
  const std::string straight = fixtures::make_jpeg({.width = w, .height = h}, upright);
  for (int orientation : {3, 6}) {
    const bool sideways = orientation == 6;
    const std::string file =
        fixtures::with_orientation(fixtures::make_jpeg({.width = sideways ? h : w, .height = sideways ? w : h},
                                                       stored_turned(upright, w, h, orientation)),
                                   orientation);
    // 400 x 300 needs 4/8 and a shrink; 480 x 360 is 4/8 itself.
    for (picture::Fit fit : {picture::Fit{400, 400}, picture::Fit{480, 480}}) {
      SCOPED_TRACE(testing::Message() << "orientation " << orientation << ", bound " << fit.width);
      auto want = Picture::FromBytes(straight, "jpg", picture::kMaxPixels, fit);
      auto pic = Picture::FromBytes(file, "jpg", picture::kMaxPixels, fit);
      // The bound applies to the sides as shown: a file stored as 720 x 960 must still come out as
      // 400 x 300, not 300 x 400.
      ASSERT_EQ(pic->Width(), want->Width());
      ASSERT_EQ(pic->Height(), want->Height());
      const picture::Pixels& px = pic->Decode(nullptr);
      const picture::Pixels& ref = want->Decode(nullptr);
      ASSERT_EQ(px.width, ref.width);
      ASSERT_EQ(px.height, ref.height);
      // The two files were compressed from differently turned blocks, so equal pixels cannot be
      // expected, only close ones.
      const double db = fixtures::psnr(px.data.get(), ref.data.get(), std::size_t(px.width) * px.height);
      // Orientation and bound are part of the key because googletest keeps only the last value
      // recorded under a key.
      RecordProperty("psnr_" + std::to_string(orientation) + "_" + std::to_string(fit.width), std::to_string(db));
      EXPECT_GE(db, 30.0);
    }
  }
}

// A bound the picture keeps within changes nothing: the same pixels as without one.
TEST(JpegFit, PictureWithinTheBoundDecodesAsWithoutOne) {
  const int w = 150, h = 100;
  const std::string file = fixtures::make_jpeg({.width = w, .height = h, .progressive = true}, fixtures::photo(w, h));
  auto plain = Picture::FromBytes(file, "jpg");
  const picture::Pixels& want = plain->Decode(nullptr);
  // The first two bounds are met exactly or with room to spare. In the last two one side is 0 or
  // negative, which turns the bound off altogether: the 50 beside it must not shrink the 150 x 100
  // picture.
  for (picture::Fit fit : {picture::Fit{w, h}, picture::Fit{w + 1, 5000}, picture::Fit{0, 50}, picture::Fit{50, -1}}) {
    SCOPED_TRACE(testing::Message() << fit.width << " x " << fit.height);
    auto pic = Picture::FromBytes(file, "jpg", picture::kMaxPixels, fit);
    const picture::Pixels& px = pic->Decode(nullptr);
    ASSERT_EQ(px.width, w);
    ASSERT_EQ(px.height, h);
    // Same file and no scaling, so the pixels must be identical here; a tolerance would hide a
    // needless pass through the shrinking.
    EXPECT_TRUE(std::equal(px.data.get(), px.data.get() + w * h, want.data.get()));
  }
}

}  // namespace
