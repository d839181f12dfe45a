#include "picture/resample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace {

struct Shrunk {
  std::vector<std::uint32_t> pixels;  // rows top-down
  std::vector<int> fed;               // per output row: the input rows pushed when it came
};

// Feeds the in_w x in_h picture pixel(x, y) a row at a time, top row first or bottom row first;
// bottom first, output row y is kept as row out_h - 1 - y.
Shrunk shrink(int in_w, int in_h, int out_w, int out_h, const std::function<std::uint32_t(int, int)>& pixel,
              bool bottom_first = false) {
  picture::Resampler r;
  EXPECT_TRUE(r.start(in_w, in_h, out_w, out_h));
  Shrunk s{std::vector<std::uint32_t>(std::size_t(out_w) * out_h), std::vector<int>(out_h, -1)};
  std::vector<std::uint32_t> row(in_w);
  int next = 0;
  for (int i = 0; i < in_h; ++i) {
    const int y = bottom_first ? in_h - 1 - i : i;
    for (int x = 0; x < in_w; ++x) row[x] = pixel(x, y);
    r.push(row.data(), [&](int out_y, const std::uint32_t* out) {
      EXPECT_EQ(out_y, next++) << "rows in order, each once";
      const int place = bottom_first ? out_h - 1 - out_y : out_y;
      std::copy(out, out + out_w, s.pixels.begin() + std::ptrdiff_t(place) * out_w);
      s.fed[out_y] = i + 1;
    });
  }
  EXPECT_EQ(next, out_h) << "every row out once all are in";
  return s;
}

int channel(std::uint32_t p, int shift) { return int(p >> shift & 0xFF); }

struct Sizes {
  int in_w, in_h, out_w, out_h;
};

const Sizes kSizes[] = {
    {240, 180, 100, 75},   // 2.4
    {240, 180, 239, 179},  // barely
    {240, 180, 17, 13},    // far
    {240, 180, 240, 90},   // one side kept
    {300, 2, 100, 1},      // fewer rows than taps
    {2, 300, 1, 100},     {7, 5, 1, 1}, {1, 1, 1, 1},
};

// Weights that do not add up to one show as a tint; taps cut at the edges badly, as a border.
TEST(Resampler, FlatColourStaysExactlyThatColour) {
  for (const Sizes& c : kSizes) {
    SCOPED_TRACE(testing::Message() << c.in_w << "x" << c.in_h << " -> " << c.out_w << "x" << c.out_h);
    for (std::uint32_t colour : {0xFF000000u, 0xFFFFFFFFu, 0xFF01FE80u}) {
      const Shrunk s = shrink(c.in_w, c.in_h, c.out_w, c.out_h, [&](int, int) { return colour; });
      for (std::uint32_t p : s.pixels) ASSERT_EQ(p, colour);
    }
  }
}

// Red rises by one a column, green by one a row, blue stays: away from the edges, where the filter
// is whole and symmetric, each output pixel has the ramps' value at its centre, (i + 0.5) * scale
// - 0.5 in input pixels. A shifted centre or swapped channels show here.
TEST(Resampler, RampsKeepTheirValueAtEachOutputCentre) {
  for (const Sizes& c : {Sizes{240, 200, 100, 80}, Sizes{250, 250, 31, 47}, Sizes{255, 101, 254, 100}}) {
    SCOPED_TRACE(testing::Message() << c.in_w << "x" << c.in_h << " -> " << c.out_w << "x" << c.out_h);
    const Shrunk s =
        shrink(c.in_w, c.in_h, c.out_w, c.out_h, [](int x, int y) { return 0xFF000000u | x << 16 | y << 8 | 77; });
    const double sx = double(c.in_w) / c.out_w, sy = double(c.in_h) / c.out_h;
    int checked = 0;
    for (int y = 0; y < c.out_h; ++y)
      for (int x = 0; x < c.out_w; ++x) {
        const double cx = (x + 0.5) * sx - 0.5, cy = (y + 0.5) * sy - 0.5;
        if (cx - 3 * sx < 0 || cx + 3 * sx > c.in_w - 1 || cy - 3 * sy < 0 || cy + 3 * sy > c.in_h - 1) continue;
        const std::uint32_t p = s.pixels[std::size_t(y) * c.out_w + x];
        ASSERT_NEAR(channel(p, 16), cx, 0.51) << x << "," << y;
        ASSERT_NEAR(channel(p, 8), cy, 0.51) << x << "," << y;
        ASSERT_EQ(channel(p, 0), 77);
        ++checked;
      }
    EXPECT_GT(checked, 0);
  }
}

// A bottom-up bitmap is shrunk bottom row first and its output turned over; that is the same
// picture only when the filter treats both ends alike.
TEST(Resampler, ShrinkingTheMirroredPictureGivesTheMirroredResult) {
  for (const Sizes& c : kSizes) {
    SCOPED_TRACE(testing::Message() << c.in_w << "x" << c.in_h << " -> " << c.out_w << "x" << c.out_h);
    const auto noise = [](int x, int y) {
      std::uint32_t v = std::uint32_t(x) * 2654435761u ^ std::uint32_t(y) * 40503u;
      v ^= v >> 13;
      return 0xFF000000u | (v * 2246822519u) >> 8;
    };
    const Shrunk down = shrink(c.in_w, c.in_h, c.out_w, c.out_h, noise);
    const Shrunk up = shrink(c.in_w, c.in_h, c.out_w, c.out_h, noise, true);
    for (std::size_t i = 0; i < down.pixels.size(); ++i)
      for (int shift : {0, 8, 16}) ASSERT_NEAR(channel(down.pixels[i], shift), channel(up.pixels[i], shift), 1) << i;
  }
}

// Streaming: an output row comes as soon as the input rows within the filter's reach of its
// centre (3 x scale rows) are in, not at the end.
TEST(Resampler, EachOutputRowComesOnceTheRowsItNeedsAreIn) {
  const int in_h = 400, out_h = 50;
  const double scale = double(in_h) / out_h;
  const Shrunk s = shrink(20, in_h, 10, out_h, [](int, int y) { return 0xFF000000u | y; });
  for (int y = 0; y < out_h; ++y) {
    const double centre = (y + 0.5) * scale - 0.5;
    EXPECT_LE(s.fed[y], std::min<int>(in_h, int(std::floor(centre + 3 * scale)) + 1)) << y;
  }
}

// Stripes one pixel wide are finer than any smaller picture can hold: the filter, widened by the
// shrinking factor, leaves their average grey instead of a pattern of its own (aliasing).
TEST(Resampler, DetailFinerThanTheOutputBecomesItsAverage) {
  for (const Sizes& c : {Sizes{240, 180, 100, 75}, Sizes{240, 180, 80, 60}, Sizes{300, 300, 40, 40}}) {
    SCOPED_TRACE(testing::Message() << c.in_w << "x" << c.in_h << " -> " << c.out_w << "x" << c.out_h);
    const Shrunk s =
        shrink(c.in_w, c.in_h, c.out_w, c.out_h, [](int x, int y) { return (x + y) % 2 ? 0xFFFFFFFFu : 0xFF000000u; });
    int lo = 255, hi = 0;
    for (std::uint32_t p : s.pixels) lo = std::min(lo, channel(p, 8)), hi = std::max(hi, channel(p, 8));
    EXPECT_GE(lo, 120);
    EXPECT_LE(hi, 135);
  }
}

// Next to a sharp edge the filter overshoots below 0 and above 255: clamped, not wrapped round.
TEST(Resampler, OvershootAtASharpEdgeIsClamped) {
  const int in_w = 300, out_w = 100;
  const Shrunk s = shrink(in_w, 3, out_w, 1, [](int x, int) { return x < 150 ? 0xFF000000u : 0xFFFFFFFFu; });
  for (int x = 0; x < out_w; ++x) {
    const std::uint32_t p = s.pixels[x];
    EXPECT_EQ(p >> 24, 0xFFu);
    if (x < 49) {
      EXPECT_LE(channel(p, 8), 8) << x;
    }
    if (x > 50) {
      EXPECT_GE(channel(p, 8), 247) << x;
    }
  }
}

}  // namespace
