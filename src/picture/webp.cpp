#include "picture/webp.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "base/cp932.h"
#include "base/error.h"
#include "picture/exif.h"
#include "picture/limits.h"
#include "picture/rows.h"

namespace picture {

namespace {

// MODE_BGRA bytes read as one little-endian word are 0xAARRGGBB, the pixels' own layout.
static_assert(std::endian::native == std::endian::little);

constexpr const char* kName = "WebP";

[[noreturn]] void fail(const std::string& reason) { throw base::Error(base::sj("WebP ｴﾗｰ: ") + reason); }

const char* status_text(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_OK:
      return "ok";
    case VP8_STATUS_OUT_OF_MEMORY:
      return "out of memory";
    case VP8_STATUS_INVALID_PARAM:
      return "invalid parameter";
    case VP8_STATUS_BITSTREAM_ERROR:
      return "bitstream error";
    case VP8_STATUS_UNSUPPORTED_FEATURE:
      return "unsupported feature";
    case VP8_STATUS_SUSPENDED:
      return "decoding suspended";
    case VP8_STATUS_USER_ABORT:
      return "decoding aborted";
    case VP8_STATUS_NOT_ENOUGH_DATA:
      return "not enough data";
  }
  return "unknown error";
}

void check(VP8StatusCode status) {
  if (status != VP8_STATUS_OK) fail(status_text(status));
}

using Demuxer = std::unique_ptr<WebPDemuxer, decltype(&WebPDemuxDelete)>;

// The container read whole; a broken one is reported by what the bitstream reader makes of it.
Demuxer read_container(const unsigned char* data, std::size_t size) {
  const WebPData whole{data, size};
  WebPDemuxState state = WEBP_DEMUX_PARSE_ERROR;
  Demuxer demux(WebPDemuxPartial(&whole, &state), &WebPDemuxDelete);
  if (demux && state == WEBP_DEMUX_DONE) return demux;
  if (demux) check(VP8_STATUS_NOT_ENOUGH_DATA);
  WebPBitstreamFeatures features;
  check(WebPGetFeatures(data, size, &features));
  fail("invalid container");
}

// What the EXIF chunk says: the orientation and the day taken. It holds the TIFF block, by some
// writers behind JPEG's "Exif\0\0".
struct Exif {
  int orientation = 1;
  std::optional<DateTaken> taken;
};
Exif read_exif(const WebPDemuxer* demux) {
  WebPChunkIterator chunk;
  if (!WebPDemuxGetChunk(demux, "EXIF", 1, &chunk)) return {};
  const unsigned char* p = chunk.chunk.bytes;
  std::size_t n = chunk.chunk.size;
  if (n >= 6 && std::memcmp(p, "Exif\0\0", 6) == 0) p += 6, n -= 6;
  const Exif exif{tiff_orientation(p, n), tiff_date_taken(p, n)};
  WebPDemuxReleaseChunkIterator(&chunk);
  return exif;
}

struct FrameIterator {
  WebPIterator it{};
  ~FrameIterator() { WebPDemuxReleaseIterator(&it); }
};

}  // namespace

Pixels decode_webp(const unsigned char* data, std::size_t size, std::uint64_t max_pixels, Fit fit) {
  const Demuxer demux = read_container(data, size);
  const std::uint64_t width = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH);
  const std::uint64_t height = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT);
  // An animation shows its first frame, drawn where it belongs on a black canvas.
  FrameIterator frame;
  if (!WebPDemuxGetFrame(demux.get(), 1, &frame.it) || !frame.it.complete) fail("no picture in the file");
  const WebPData& bits = frame.it.fragment;
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) fail("library version mismatch");
  check(WebPGetFeatures(bits.bytes, bits.size, &config.input));
  const std::uint64_t fw = config.input.width, fh = config.input.height;
  const std::uint64_t fx = frame.it.x_offset, fy = frame.it.y_offset;
  if (fx + fw > width || fy + fh > height) fail("frame outside the canvas");
  const bool alpha = config.input.has_alpha;

  // Besides the decoded frame (4 bytes a pixel): a lossless bitstream is decoded whole into
  // 4-byte pixels before its transforms run, which may take as much again; a lossy one keeps a
  // few rows of its planes (counted as whole 4:2:0 planes, 1.5 bytes) and its alpha plane whole,
  // read through the lossless decoder (2 bytes).
  const bool lossless = config.input.format == 2;
  const std::uint64_t own_per_pixel = lossless ? 8 : alpha ? 4 : 2;
  const std::uint64_t frame_pixels = fw * fh;
  // The frame is decoded before the shown pixels are made, so that a broken bitstream fails
  // before they are filled; all of it is counted first.
  const Exif exif = read_exif(demux.get());
  const int turn = exif.orientation;
  if (!within_size_limits(width, height, max_pixels)) refuse_size(kName, width, height);
  const int w = static_cast<int>(width), h = static_cast<int>(height);
  const Size shown = turns_sideways(turn) ? shown_size(h, w, fit) : shown_size(w, h, fit);
  if (!fits_in_memory(4 * std::uint64_t(shown.width) * std::uint64_t(shown.height) +
                      frame_pixels * (4 + own_per_pixel)))
    refuse_memory(kName);

  const std::size_t stride = static_cast<std::size_t>(fw) * 4;
  const Block<unsigned char> decoded = make_block<unsigned char>(static_cast<std::size_t>(frame_pixels) * 4);
  config.output.colorspace = MODE_BGRA;
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = decoded.get();
  config.output.u.RGBA.stride = static_cast<int>(stride);
  config.output.u.RGBA.size = static_cast<std::size_t>(frame_pixels) * 4;
  check(WebPDecode(bits.bytes, bits.size, &config));
  RowSink sink;
  sink.start(kName, width, height, turn, max_pixels, fit, frame_pixels * 4);

  for (std::uint64_t y = 0; y < height; ++y) {
    std::uint32_t* row = sink.row();
    if (y < fy || y >= fy + fh) {
      std::fill_n(row, width, kOpaqueBlack);
      sink.put();
      continue;
    }
    const unsigned char* bgra = decoded.get() + (y - fy) * stride;
    std::fill_n(row, fx, kOpaqueBlack);
    std::uint32_t* out = row + fx;
    if (alpha) {
      for (std::uint64_t x = 0; x < fw; ++x, bgra += 4) out[x] = over_black(bgra[2], bgra[1], bgra[0], bgra[3]);
    } else {
      std::memcpy(out, bgra, stride);
    }
    std::fill(out + fw, row + width, kOpaqueBlack);
    sink.put();
  }
  Pixels pixels = sink.finish();
  pixels.taken = exif.taken;
  return pixels;
}

}  // namespace picture
