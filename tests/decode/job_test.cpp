#include "decode/job.h"

#include <poll.h>

#include <cstring>
#include <memory>
#include <string>

#include "base/cp932.h"
#include "picture/formats.h"
#include "picture/picture.h"
#include "support/pictures.h"
#include "support/test_support.h"

namespace {

using decode::Job;
using decode::Kind;

struct Outcome {
  std::vector<Kind> kinds;
  int width = 0, height = 0;
  std::string failure;
  decode::SharedPixels pixels;
};

// Everything a decoder reports, until it is over.
Outcome run(Job& job) {
  Outcome out;
  while (!job.over()) {
    pollfd p{job.channel(), POLLIN, 0};
    if (::poll(&p, 1, 30000) <= 0) {
      ADD_FAILURE() << "no report in 30 s";
      break;
    }
    for (Job::Event& e : job.read()) {
      out.kinds.push_back(e.kind);
      if (e.kind == Kind::Header) out.width = e.width, out.height = e.height;
      if (e.kind == Kind::Failed) out.failure = e.failure;
      if (e.kind == Kind::Done) out.pixels = std::move(e.pixels);
    }
  }
  return out;
}

Outcome decode_file(const std::string& path, picture::Fit fit = {}) {
  const picture::ChosenPicture chosen = picture::open_picture(path, true);
  Job job(chosen.file, chosen.format, picture::kMaxPixels, fit);
  return run(job);
}

// Every decoder runs under the filter, with its threads, and gives the pixels it gives in process.
TEST(DecoderProcess, EveryFormatGivesTheInProcessPixels) {
  const testing_support::TempDir dir;
  const std::string jpeg = dir.path() + "/photo.jpg";
  testing_support::write_file(jpeg, fixtures::make_jpeg({.width = 300, .height = 200, .progressive = true},
                                                        fixtures::photo(300, 200)));
  const std::string bmp = dir.path() + "/photo.bmp";
  testing_support::write_file(bmp, fixtures::rgb_bmp(64, 48, fixtures::photo(64, 48)));
  const std::string fixtures_dir = POMURIKA_FORMAT_FIXTURES;
  struct Case {
    std::string path;
    picture::Fit fit;
  };
  const Case cases[] = {
      {jpeg, {}},
      {jpeg, {100, 100}},
      {bmp, {}},
      {fixtures_dir + "/png-interlaced.png", {}},
      {fixtures_dir + "/png-exif-6.png", {}},
      {fixtures_dir + "/gif-offset.gif", {}},
      {fixtures_dir + "/webp-exif-6.webp", {}},
      {fixtures_dir + "/webp-large-lossless.webp", {200, 200}},
      {fixtures_dir + "/tiff-tiled.tif", {}},
      {fixtures_dir + "/tiff-cmyk.tif", {}},
      {fixtures_dir + "/heic-alpha.heic", {}},
      {fixtures_dir + "/heic-large.heic", {300, 300}},
      {fixtures_dir + "/avif-10bit.avif", {}},
      {fixtures_dir + "/avif-large.avif", {}},
  };
  for (const Case& c : cases) {
    const Outcome out = decode_file(c.path, c.fit);
    const auto expected = picture::Picture::Load(c.path, picture::kMaxPixels, c.fit, true);
    const picture::Pixels& px = expected->Decode({});
    ASSERT_EQ(out.kinds.back(), Kind::Done) << c.path << ": " << base::to_utf8_lossy(out.failure);
    EXPECT_EQ(out.kinds.front(), Kind::Started) << c.path;
    ASSERT_EQ(out.width, px.width) << c.path;
    ASSERT_EQ(out.height, px.height) << c.path;
    ASSERT_TRUE(out.pixels) << c.path;
    EXPECT_EQ(std::memcmp(out.pixels.data(), px.data.get(), std::size_t(px.width) * px.height * 4), 0) << c.path;
  }
}

// A decoder's own refusal comes back with its text; a file cut short is no crash.
TEST(DecoderProcess, FailuresComeBackWithTheDecodersText) {
  const testing_support::TempDir dir;
  const std::string bad = dir.path() + "/bad.bmp";
  testing_support::write_file(bad, "BM" + std::string(60, '\0'));
  const Outcome out = decode_file(bad);
  ASSERT_EQ(out.kinds.back(), Kind::Failed);
  EXPECT_EQ(out.failure, base::sj("ﾋﾞｯﾄﾏｯﾌﾟｲﾒｰｼﾞが不正です"));
}

}  // namespace
