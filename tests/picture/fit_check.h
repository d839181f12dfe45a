// The check the fitted decoders share: the shown size, and how close the pixels come to
// ImageMagick's -resize of the same file to that size.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "picture/picture.h"
#include "support/pictures.h"

// Loads path fitted into fit and decodes it; the PSNR in dB against ImageMagick, 0 when the
// size is not width x height.
inline double fitted_psnr(const std::string& path, picture::Fit fit, int width, int height) {
  auto pic = picture::Picture::Load(path, picture::kMaxPixels, fit);
  EXPECT_EQ(pic->Width(), width);
  EXPECT_EQ(pic->Height(), height);
  const picture::Pixels& px = pic->Decode(nullptr);
  EXPECT_EQ(px.width, width);
  EXPECT_EQ(px.height, height);
  if (px.width != width || px.height != height) return 0;
  const std::vector<std::uint32_t> want = fixtures::imagemagick_resize(path, width, height);
  const double db = fixtures::psnr(px.data.get(), want.data(), want.size());
  ::testing::Test::RecordProperty("psnr", std::to_string(db));
  return db;
}
