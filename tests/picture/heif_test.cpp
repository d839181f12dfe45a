#include "picture/heif.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "picture/limits.h"
#include "support/test_support.h"

namespace {

const std::string kFixtures = POMURIKA_FORMAT_FIXTURES;

// Alpha stored premultiplied ("prem"): the colours are already weighted by their alpha, which is
// what a picture over black shows; weighting them again would darken them twice.
TEST(Heif, PremultipliedAlphaIsAppliedOnce) {
  const std::string bytes = testing_support::read_file(kFixtures + "/heic-premultiplied.heic");
  const picture::Pixels px =
      picture::decode_heif(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), picture::kMaxPixels, {});
  ASSERT_EQ(px.width, 64);
  const std::uint32_t middle = px.data[32 * 64 + 32];
  // Stored as (100, 50, 25) at half alpha; lossy coding moves each a little.
  EXPECT_NEAR(static_cast<int>((middle >> 16) & 0xFF), 100, 6);
  EXPECT_NEAR(static_cast<int>((middle >> 8) & 0xFF), 50, 6);
  EXPECT_NEAR(static_cast<int>(middle & 0xFF), 25, 6);
}

}  // namespace
