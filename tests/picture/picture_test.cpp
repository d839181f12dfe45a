/*
 * Checks how a picture gets from a path to pixels, and how its shown size is worked out. Most
 * tests write a generated file into a temporary directory, load it, and compare the size, the
 * decoding state and chosen pixels; the refusal tests compare the error text instead. A bitmap is
 * expected to be decoded once loading returns, a JPEG only at its first Decode. The size table
 * calls shown_size directly and touches no file.
 */
#include "picture/picture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <utility>
#include <vector>

#include "base/cp932.h"
#include "support/pictures.h"
#include "support/test_support.h"

namespace {

using picture::Picture;
using testing_support::TempDir;

// The file stores blue, green, red, so the first pixel's bytes 1, 2, 3 become 0xFF030201 with
// opaque alpha.
std::string tiny_bmp() {
  return fixtures::make_bmp({.width = 2, .height = 1, .bpp = 24, .rows = {fixtures::bytes({1, 2, 3, 4, 5, 6})}});
}

// The extension goes into the text without its dot and in the case the file name has.
std::string no_format(const std::string& ext) {
  return base::fill(base::sj("拡張子 .%s の画像形式は処理できません"), ext);
}
std::string cannot_open(const std::string& path) { return base::fill(base::sj("ﾌｧｲﾙ %s は開けません"), path); }

// The extension decides before the file is opened: none of these files exists.
TEST(PictureLoad, ExtensionOfTheFilesOwnNameChoosesTheDecoder) {
  TempDir dir;
  // Only what follows the last dot of the last path component counts: "folder.jpg/name" has no
  // extension, and "a.b.Gif" reports "Gif". The known extensions match in any case, so those rows
  // get as far as the failing open.
  struct Case {
    std::string name, want;
  } cases[] = {
      {"a.png", no_format("png")},
      {"noext", no_format("")},
      {"trailing.", no_format("")},
      {"folder.jpg/name", no_format("")},
      {"a.b.Gif", no_format("Gif")},
      {"a.JPG", cannot_open(dir.file("a.JPG"))},
      {"a.jpeg", cannot_open(dir.file("a.jpeg"))},
      {"a.Bmp", cannot_open(dir.file("a.Bmp"))},
  };
  for (const Case& c : cases) EXPECT_ERROR(Picture::Load(dir.file(c.name)), c.want) << c.name;
}

TEST(PictureLoad, WhatIsNoReadableFileCannotBeOpened) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("folder.bmp"));
  // Nothing ever writes to this pipe, so a plain blocking open for reading would hang the test
  // instead of failing it.
  ASSERT_EQ(mkfifo(dir.file("pipe.jpg").c_str(), 0600), 0);
  const std::string not_cp932 = dir.file("\x81.bmp");  // a lead byte without its second byte
  for (const std::string& path : {dir.file("missing.bmp"), dir.file("folder.bmp"), dir.file("pipe.jpg"), not_cp932})
    EXPECT_ERROR(Picture::Load(path), cannot_open(path));
}

TEST(PictureLoad, BmpIsDecodedAtLoadUnderAJapaneseName) {
  TempDir dir;
  testing_support::write_file(dir.file("写真.BMP"), tiny_bmp());
  // The file was written under its UTF-8 name, while Load gets the path in CP932 and must convert
  // it to find the file.
  auto pic = Picture::Load(base::sj(dir.file("写真.BMP")));
  EXPECT_FALSE(pic->IsJpeg());
  EXPECT_TRUE(pic->Decoded());
  EXPECT_EQ(pic->Width(), 2);
  EXPECT_EQ(pic->Height(), 1);
  EXPECT_EQ(pic->Decode(nullptr).data[0], 0xFF030201u);
}

TEST(PictureLoad, JpegGivesItsSizeAtLoadAndPixelsAtDecode) {
  TempDir dir;
  testing_support::write_file(dir.file("p.jpeg"),
                              fixtures::make_jpeg({.width = 30, .height = 20}, fixtures::gradient(30, 20)));
  auto pic = Picture::Load(dir.file("p.jpeg"));
  EXPECT_TRUE(pic->IsJpeg());
  EXPECT_EQ(pic->Width(), 30);
  EXPECT_EQ(pic->Height(), 20);
  EXPECT_FALSE(pic->Decoded());
  const picture::Pixels& px = pic->Decode(nullptr);
  EXPECT_TRUE(pic->Decoded());
  EXPECT_EQ(px.width, 30);
  // The same address shows that a second Decode hands back the pixels already held.
  EXPECT_EQ(&pic->Decode(nullptr), &px);
}

// Past a few megabytes the file and the pixels live in mapped memory.
TEST(PictureLoad, LargeBmpDecodesToItsLastPixel) {
  TempDir dir;
  const int w = 1300, h = 1100;
  fixtures::Bmp b{.width = w, .height = h, .bpp = 24};
  // Rows go in bottom first, each filled with the low byte of its number. The top row is number
  // 1099, and 1099 % 256 is 75, so the first pixel is 0xFF4B4B4B.
  for (int y = 0; y < h; ++y) b.rows.push_back(std::string(3 * w, static_cast<char>(y)));
  b.rows.front().replace(3 * (w - 1), 3, fixtures::bytes({1, 2, 3}));  // bottom right
  testing_support::write_file(dir.file("big.bmp"), fixtures::make_bmp(b));
  auto pic = Picture::Load(dir.file("big.bmp"));
  const picture::Pixels& px = pic->Decode(nullptr);
  EXPECT_EQ(px.data[0], 0xFF000000u | (h - 1) % 256 * 0x010101u);
  EXPECT_EQ(px.data[w * h - 1], 0xFF030201u);
}

// Run-length data read from the file in windows: commands and their bytes straddle the windows' ends.
TEST(PictureLoad, LargeRunLengthFileDecodesAcrossReadWindows) {
  TempDir dir;
  const int w = 1000, h = 200;
  const std::vector<std::uint32_t> palette = {0x000000, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF};
  std::string rle;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; x += 250) {
      rle += fixtures::bytes({0, 250});  // absolute: 250 indices, even, so no pad byte
      // Neighbouring indices differ, so a byte lost or repeated between windows shifts the colours
      // after it. As 250 is a multiple of 5, the pattern runs on across the commands and equals (x
      // + y) % 5.
      for (int i = 0; i < 250; ++i) rle += static_cast<char>((x + i + y) % 5);
    }
    // Ends the line; the next command starts the row above.
    rle += fixtures::bytes({0, 0});
  }
  testing_support::write_file(
      dir.file("rle.bmp"),
      fixtures::make_bmp({.width = w, .height = h, .bpp = 8, .compression = 1, .palette = palette, .rle = rle}));
  auto pic = Picture::Load(dir.file("rle.bmp"));
  const picture::Pixels& px = pic->Decode(nullptr);
  for (int y = 0; y < h; ++y)  // bottom-up in the file
    for (int x = 0; x < w; ++x)
      ASSERT_EQ(px.data[(h - 1 - y) * w + x], 0xFF000000u | palette[(x + y) % 5]) << x << "," << y;
}

TEST(PictureFit, ShownSizeKeepsTheAspectAndNeverEnlarges) {
  struct Case {
    int width, height;
    picture::Fit fit;
    picture::Size shown;
  } cases[] = {
      {800, 600, {1280, 1000}, {800, 600}},      // fits already
      {1280, 1000, {1280, 1000}, {1280, 1000}},  // exactly
      {6000, 4000, {0, 0}, {6000, 4000}},        // no bound
      {6000, 4000, {-1, 1000}, {6000, 4000}},    // no bound: a side not above 0
      {6000, 4000, {1280, 0}, {6000, 4000}},
      {6000, 4000, {1280, 1000}, {1280, 853}},   // width limits: 853.3
      {4000, 6000, {1280, 1000}, {667, 1000}},   // height limits: 666.7
      {2000, 1000, {1000, 1000}, {1000, 500}},   // only the width is over
      {1000, 2000, {1280, 1000}, {500, 1000}},   // only the height is over
      {2560, 2000, {1280, 1000}, {1280, 1000}},  // both ratios equal
      {3000, 1001, {1000, 1000}, {1000, 334}},   // 333.67 rounds up
      {30000, 1, {1280, 1000}, {1280, 1}},       // a side never below 1
      {1, 30000, {1280, 1000}, {1, 1000}},
      {30000, 10, {1280, 1000}, {1280, 1}},  // 0.43 rounds to 0, kept at 1
      {300, 200, {1, 1}, {1, 1}},            // the smallest bound
      {32767, 32767, {1920, 1080}, {1080, 1080}},
  };
  for (const Case& c : cases) {
    const picture::Size shown = picture::shown_size(c.width, c.height, c.fit);
    EXPECT_EQ(std::pair(shown.width, shown.height), std::pair(c.shown.width, c.shown.height))
        << c.width << "x" << c.height << " in " << c.fit.width << "x" << c.fit.height;
  }
}

// Both files open, so the text must come from the decoder. The JPEG fails in Load too, because its
// size is read there.
TEST(PictureLoad, BrokenFileRaisesTheDecodersMessage) {
  TempDir dir;
  testing_support::write_file(dir.file("empty.bmp"), "");
  testing_support::write_file(dir.file("empty.jpg"), "");
  EXPECT_ERROR(Picture::Load(dir.file("empty.bmp")), base::sj("ｽﾄﾘｰﾑからの読み込みｴﾗｰ"));
  EXPECT_ERROR(Picture::Load(dir.file("empty.jpg")), base::sj("JPEG ｴﾗｰ #42"));
}

}  // namespace
