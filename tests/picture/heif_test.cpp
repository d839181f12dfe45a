#include "picture/heif.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/error.h"
#include "picture/limits.h"
#include "picture/source.h"
#include "support/test_support.h"

namespace {

const std::string kFixtures = POMURIKA_FORMAT_FIXTURES;

picture::Pixels decode(const std::string& bytes) {
  picture::MemorySource file(bytes);
  return picture::decode_heif(file, picture::kMaxPixels, {});
}

// Alpha stored premultiplied ("prem"): the colours are already weighted by their alpha, which is
// what a picture over black shows; weighting them again would darken them twice.
TEST(Heif, PremultipliedAlphaIsAppliedOnce) {
  const std::string bytes = testing_support::read_file(kFixtures + "/heic-premultiplied.heic");
  const picture::Pixels px = decode(bytes);
  ASSERT_EQ(px.width, 64);
  const std::uint32_t middle = px.data[32 * 64 + 32];
  // Stored as (100, 50, 25) at half alpha; lossy coding moves each a little.
  EXPECT_NEAR(static_cast<int>((middle >> 16) & 0xFF), 100, 6);
  EXPECT_NEAR(static_cast<int>((middle >> 8) & 0xFF), 50, 6);
  EXPECT_NEAR(static_cast<int>(middle & 0xFF), 25, 6);
}

// A grid whose canvas is far larger than the picture, in a file whose primary picture is another,
// plain one: libheif never puts that grid together, so it is no reason to refuse the picture.
TEST(Heif, OnlyThePicturesThePrimaryIsMadeOfAreGuarded) {
  // heif-enc's one-tile grid (item 2, the primary) over its tile (item 1, hidden).
  std::string f = testing_support::read_file(kFixtures + "/heic-opaque.heic");
  const std::size_t canvas = f.find("idat") + 8;
  f[canvas] = f[canvas + 2] = char(0x0F);  // 4000-odd pixels a side
  EXPECT_THROW(decode(f), base::Error);
  // The tile itself made the primary picture, shown.
  f[f.find("pitm") + 4 + 4 + 1] = 1;
  f[f.find("infe") + 4 + 3] = 0;
  const picture::Pixels px = decode(f);
  EXPECT_GT(px.width, 0);
  EXPECT_GT(px.height, 0);
}

}  // namespace
