/*
 * Checks what decode::Job reports while a picture is decoded in another process. Most tests go
 * through decode_file, which opens a picture, starts a Job on it and lets run() gather events
 * until the job is over; the outcome is then compared with an in-process decode or a known text or
 * date. The last test starts no decoder: it plays that part itself over a socket pair, to send
 * headers that a real one would not.
 */
#include "decode/job.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "base/cp932.h"
#include "picture/formats.h"
#include "picture/picture.h"
#include "support/pictures.h"
#include "support/test_support.h"

namespace {

using decode::Job;
using decode::Kind;

// Sums up one job: kinds keeps the order of the events, while the other fields stay at their
// defaults unless the matching event came. A failed decoding thus has a failure text and no
// pixels.
struct Outcome {
  std::vector<Kind> kinds;
  int width = 0, height = 0;
  std::optional<picture::DateTaken> taken;
  std::string failure;
  decode::SharedPixels pixels;
};

// Everything a decoder reports, until it is over.
Outcome run(Job& job) {
  Outcome out;
  while (!job.over()) {
    // Sleeps until the channel has something to read, rather than calling read() in a loop.
    pollfd p{job.channel(), POLLIN, 0};
    // Covers both a timeout, 0, and an error, -1. Breaking out keeps a stuck decoder from hanging
    // the whole test run.
    if (::poll(&p, 1, 30000) <= 0) {
      ADD_FAILURE() << "no report in 30 s";
      break;
    }
    // One read() can bring several events, so all are taken before over() is asked again.
    for (Job::Event& e : job.read()) {
      out.kinds.push_back(e.kind);
      if (e.kind == Kind::Header) out.width = e.width, out.height = e.height, out.taken = e.taken;
      if (e.kind == Kind::Failed) out.failure = e.failure;
      // Moved out of the event, so the pixels remain usable after the job and its events are gone.
      if (e.kind == Kind::Done) out.pixels = std::move(e.pixels);
    }
  }
  return out;
}

Outcome decode_file(const std::string& path, picture::Fit fit = {}) {
  // chosen is declared before job and so outlives it; the format found on opening is the one the
  // job is told to decode.
  const picture::ChosenPicture chosen = picture::open_picture(path, true);
  Job job(chosen.file, chosen.format, picture::kMaxPixels, fit);
  return run(job);
}

// Every decoder runs under the filter, with its threads, and gives the pixels it gives in process.
TEST(DecoderProcess, EveryFormatGivesTheInProcessPixels) {
  const testing_support::TempDir dir;
  const std::string jpeg = dir.path() + "/photo.jpg";
  // Progressive, so the picture is coded in several scans rather than one pass from top to bottom.
  testing_support::write_file(jpeg, fixtures::make_jpeg({.width = 300, .height = 200, .progressive = true},
                                                        fixtures::photo(300, 200)));
  const std::string bmp = dir.path() + "/photo.bmp";
  testing_support::write_file(bmp, fixtures::rgb_bmp(64, 48, fixtures::photo(64, 48)));
  const std::string fixtures_dir = POMURIKA_FORMAT_FIXTURES;
  struct Case {
    std::string path;
    picture::Fit fit;
  };
  // An empty fit asks for no particular box. Rows with one, such as 300x200 into 100x100, also
  // check that scaling agrees in both processes.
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
    // The reference uses the same path, pixel limit and fit, leaving the process as the difference
    // under test.
    const auto expected = picture::Picture::Load(c.path, picture::kMaxPixels, c.fit, true);
    const picture::Pixels& px = expected->Decode({});
    // The failure text is converted to UTF-8 so that it can be read in the test's output.
    ASSERT_EQ(out.kinds.back(), Kind::Done) << c.path << ": " << base::to_utf8_lossy(out.failure);
    EXPECT_EQ(out.kinds.front(), Kind::Started) << c.path;
    // Sizes must stop the test on a mismatch: the memcmp below takes its length from px and would
    // run past a smaller buffer. For 300x200 it compares 300 * 200 * 4 = 240000 bytes.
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
  // The signature is enough to have the file taken for a bitmap, but the header fields after it
  // are all 0, so the refusal comes from the decoder and not from opening the file.
  testing_support::write_file(bad, "BM" + std::string(60, '\0'));
  const Outcome out = decode_file(bad);
  ASSERT_EQ(out.kinds.back(), Kind::Failed);
  // The whole text is compared, so it must cross the channel unaltered; base::sj puts the literal
  // in the encoding failures use.
  EXPECT_EQ(out.failure, base::sj("ﾋﾞｯﾄﾏｯﾌﾟｲﾒｰｼﾞが不正です"));
}

// The day a photo was taken comes with its size, before the pixels: for a JPEG, from the header
// read before its data is decoded.
TEST(DecoderProcess, TheDayTakenComesWithTheHeader) {
  const testing_support::TempDir dir;
  const std::string jpeg = fixtures::make_jpeg({}, fixtures::gradient(32, 24));
  // Two different dates: 0x0132 is when the file was changed, 0x9003 when the picture was taken.
  // Expecting 2019-07-14 shows that the second wins and that the time of day is dropped.
  const std::string exif = fixtures::tiff_block(true, {fixtures::tiff_text(0x0132, "2021:01:02 03:04:05")},
                                                {fixtures::tiff_text(0x9003, "2019:07:14 09:30:00")});
  testing_support::write_file(dir.file("dated.jpg"), fixtures::with_exif(jpeg, exif));
  testing_support::write_file(dir.file("plain.jpg"), jpeg);
  // nullopt rows make sure a picture without a date taken gives none, even when it carries Exif
  // data, as the PNG does.
  const struct {
    std::string path;
    std::optional<picture::DateTaken> expected;
  } cases[] = {
      {dir.file("dated.jpg"), picture::DateTaken{2019, 7, 14}},
      {dir.file("plain.jpg"), std::nullopt},
      {std::string(POMURIKA_FORMAT_FIXTURES) + "/png-exif-6.png", std::nullopt},
  };
  for (const auto& c : cases) {
    const Outcome out = decode_file(c.path);
    ASSERT_EQ(out.kinds.back(), Kind::Done) << c.path;
    EXPECT_EQ(out.taken, c.expected) << c.path;
  }
}

// A header whose day is neither a real date nor all 0 is a lie: the decoding fails there.
TEST(DecoderReports, AHeaderWithAnImpossibleDayFailsTheDecoding) {
  // The fields are unsigned, as in the report. 0xFFFFFFFF and 0x80000001 would turn negative as
  // int, so they catch a check that looks at the upper bound alone after converting. 2020-02-29
  // passes and 2019-02-29 does not, which needs the leap year rule; a partly zero date is refused
  // too.
  const struct {
    std::uint32_t year, month, day;
    bool accepted;
  } cases[] = {
      // clang-format off
      {0, 0, 0, true}, {2019, 7, 14, true}, {2020, 2, 29, true}, {9999, 12, 31, true},
      {2019, 2, 29, false}, {2019, 4, 31, false}, {2019, 13, 1, false}, {2019, 0, 14, false}, {2019, 7, 0, false},
      {0, 7, 14, false}, {10000, 1, 1, false}, {2019, 0, 0, false}, {0xFFFFFFFFu, 7, 14, false},
      {2019, 7, 0x80000001u, false},
      // clang-format on
  };
  // Relies on JPEG being the first entry; the failure text expected below names that format.
  const picture::FormatEntry& jpeg = picture::formats()[0];
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
    int pair[2];
    // SOCK_SEQPACKET keeps packet boundaries, so two reports sent back to back can't merge into
    // one.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);
    Job job(pair[0], jpeg, picture::kMaxPixels);
    // Started goes first, as in a real decoding, so that the day is the one thing that can be
    // wrong with the header.
    decode::Report started{Kind::Started}, header{Kind::Header};
    header.width = 32;
    header.height = 24;
    header.year = c.year;
    header.month = c.month;
    header.day = c.day;
    ASSERT_TRUE(decode::send_packet(pair[1], &started, sizeof started));
    ASSERT_TRUE(decode::send_packet(pair[1], &header, sizeof header));
    // Both packets are already queued, so a single read() must return two events. The sending end
    // is closed afterwards, so its hang-up can't be what ends the job.
    const std::vector<Job::Event> events = job.read();
    ::close(pair[1]);
    ASSERT_EQ(events.size(), 2u);
    if (c.accepted) {
      ASSERT_EQ(events[1].kind, Kind::Header);
      // Year 0 occurs among the accepted rows only as 0-0-0, which means no date and must come out
      // as nullopt.
      EXPECT_EQ(events[1].taken,
                c.year ? std::optional(picture::DateTaken{int(c.year), int(c.month), int(c.day)}) : std::nullopt);
      // A good header leaves the job waiting for its pixels.
      EXPECT_FALSE(job.over());
    } else {
      EXPECT_EQ(events[1].kind, Kind::Failed);
      // The test sent no failure text, so this one is made on the receiving side.
      EXPECT_EQ(events[1].failure, base::sj("JPEG ｴﾗｰ: 画像を読み込めませんでした"));
      EXPECT_TRUE(job.over());
    }
  }
}

}  // namespace
