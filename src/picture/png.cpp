#include "picture/png.h"

#include <spng.h>

#include <memory>
#include <optional>
#include <string>

#include "base/cp932.h"
#include "base/error.h"
#include "picture/exif.h"
#include "picture/rows.h"

namespace picture {

namespace {

[[noreturn]] void fail(const std::string& reason) { throw base::Error(base::sj("PNG ｴﾗｰ: ") + reason); }

void check(int ret) {
  if (ret != 0) fail(spng_strerror(ret));
}

// The last row can come before the end of the image data: the rest of it, and every chunk
// through IEND, is still read so that a bad checksum is refused.
void check_the_rest(spng_ctx* ctx) { check(spng_decode_chunks(ctx)); }

// Text chunks and unknown chunks are skipped by the decoder but still held while read:
// no picture needs more than this of them.
constexpr std::size_t kChunkLimit = std::size_t{16} << 20;

constexpr const char* kName = "PNG";

// libspng's reader: exactly the bytes asked for, from where the last read ended.
struct Stream {
  Source& file;
  std::uint64_t at = 0;
};

int read_stream(spng_ctx*, void* user, void* into, std::size_t length) {
  Stream& in = *static_cast<Stream*>(user);
  const std::size_t got = in.file.copy(in.at, static_cast<unsigned char*>(into), length);
  in.at += got;
  return got == length ? 0 : SPNG_IO_EOF;
}

// What the eXIf chunk says: the orientation and the day taken.
struct Exif {
  int orientation = 1;
  std::optional<DateTaken> taken;
};
Exif read_exif(spng_ctx* ctx) {
  spng_exif exif{};
  if (spng_get_exif(ctx, &exif) != 0) return {};
  const auto* data = reinterpret_cast<const unsigned char*>(exif.data);
  return {tiff_orientation(data, exif.length), tiff_date_taken(data, exif.length)};
}

}  // namespace

Pixels decode_png(Source& file, std::uint64_t max_pixels, Fit fit) {
  const std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> owner(spng_ctx_new(0), &spng_ctx_free);
  spng_ctx* ctx = owner.get();
  if (!ctx) throw std::bad_alloc();
  Stream stream{file};
  check(spng_set_png_stream(ctx, read_stream, &stream));
  check(spng_set_chunk_limits(ctx, kChunkLimit, kChunkLimit));
  spng_ihdr ihdr{};
  check(spng_get_ihdr(ctx, &ihdr));
  const std::uint64_t width = ihdr.width, height = ihdr.height;
  const bool interlaced = ihdr.interlace_method != 0;
  // An interlaced picture arrives in passes over the whole: it is decoded whole, then put.
  // Otherwise libspng holds two rows of the stored depth (up to 16 bits in 4 channels).
  const std::uint64_t row_bytes = width * 4;
  const std::uint64_t own = (interlaced ? row_bytes * height : row_bytes) + 2 * width * 8;
  const Exif exif = read_exif(ctx);
  RowSink sink;
  sink.start(kName, width, height, exif.orientation, max_pixels, fit, own);
  const auto finish = [&] {
    check_the_rest(ctx);
    Pixels pixels = sink.finish();
    pixels.taken = exif.taken;
    return pixels;
  };

  const auto put = [&](const unsigned char* rgba) {
    std::uint32_t* row = sink.row();
    for (std::uint64_t x = 0; x < width; ++x, rgba += 4) row[x] = over_black(rgba[0], rgba[1], rgba[2], rgba[3]);
    sink.put();
  };
  if (interlaced) {
    const Block<unsigned char> whole = make_block<unsigned char>(row_bytes * height);
    check(spng_decode_image(ctx, whole.get(), row_bytes * height, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS));
    for (std::uint64_t y = 0; y < height; ++y) put(whole.get() + y * row_bytes);
    return finish();
  }
  const Block<unsigned char> rgba = make_block<unsigned char>(row_bytes);
  check(spng_decode_image(ctx, nullptr, 0, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE));
  for (std::uint64_t y = 0; y < height; ++y) {
    const int ret = spng_decode_row(ctx, rgba.get(), row_bytes);
    if (ret != 0 && ret != SPNG_EOI) check(ret);
    put(rgba.get());
    if (ret == SPNG_EOI) break;
  }
  return finish();
}

}  // namespace picture
