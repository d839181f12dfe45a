/*
 * Takes a decoder's rows one by one and writes them turned upright into a single pixel buffer.
 * start checks sizes and memory, allocates, and reduces the orientation to an origin and two
 * steps. After that, each put sends the shared row buffer to its place, directly or through the
 * resampler, and finish fills up missing rows and hands the pixels over.
 */
#include "picture/rows.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "base/cp932.h"
#include "base/error.h"
#include "picture/exif.h"
#include "picture/limits.h"

namespace picture {

// Here w and h are the stored sides after shrinking, and stride is the upright width. For
// orientation 6 with w = 3, h = 2, stride is 2: pixel (0, 0) lands at 1, the top right, and (2, 1)
// at 1 + 2 * 2 - 1 = 4, the bottom left.
Placement placement(int orientation, std::ptrdiff_t w, std::ptrdiff_t h) {
  const std::ptrdiff_t stride = turns_sideways(orientation) ? h : w;
  switch (orientation) {
    case 2:
      return {w - 1, -1, stride};
    case 3:
      return {(h - 1) * stride + w - 1, -1, -stride};
    case 4:
      return {(h - 1) * stride, 1, -stride};
    case 5:
      return {0, stride, 1};
    case 6:
      return {h - 1, stride, -1};
    case 7:
      return {(w - 1) * stride + h - 1, -stride, -1};
    case 8:
      return {(w - 1) * stride, -stride, 1};
    default:
      return {0, 1, stride};
  }
}

void RowSink::start(std::string_view format, std::uint64_t width, std::uint64_t height, int orientation,
                    std::uint64_t max_pixels, Fit fit, std::uint64_t decoder_bytes) {
  if (width == 0 || height == 0)
    throw base::Error(std::string(format).append(base::sj(" ｴﾗｰ: ")).append("the picture has no pixels"));
  // Must precede the casts to int below, which could cut a larger side.
  if (!within_size_limits(width, height, max_pixels)) refuse_size(format, width, height);
  const bool sideways = turns_sideways(orientation);
  const int w = static_cast<int>(width), h = static_cast<int>(height);
  const Size upright = sideways ? Size{h, w} : Size{w, h};
  const Size shown = shown_size(upright.width, upright.height, fit);
  // Shrinking runs on rows as stored, before the turn, so the shown size is swapped back: 750 x
  // 1000 shown sideways is 1000 x 750 stored.
  const Size stored = sideways ? Size{shown.height, shown.width} : shown;
  shrinking_ = shown != upright;
  // The shown pixels and one stored row.
  std::uint64_t bytes = 4 * (std::uint64_t(shown.width) * std::uint64_t(shown.height) + width) + decoder_bytes;
  if (shrinking_) bytes += Resampler::bytes_needed(w, h, stored.width, stored.height);
  if (!fits_in_memory(bytes)) refuse_memory(format);

  width_ = w;
  height_ = h;
  stored_width_ = stored.width;
  to_ = placement(orientation, stored.width, stored.height);
  row_ = make_block<std::uint32_t>(width);
  pixels_.width = shown.width;
  pixels_.height = shown.height;
  const std::size_t count = static_cast<std::size_t>(shown.width) * static_cast<std::size_t>(shown.height);
  pixels_.data = make_block<std::uint32_t>(count);
  if (shrinking_ && !shrink_.start(w, h, stored.width, stored.height)) throw std::bad_alloc();
}

// y counts rows after shrinking, not the decoder's rows.
void RowSink::place(int y, const std::uint32_t* row) {
  std::uint32_t* dst = pixels_.data.get() + to_.origin + y * to_.step_y;
  if (to_.step_x == 1) {
    std::memcpy(dst, row, static_cast<std::size_t>(stored_width_) * sizeof(std::uint32_t));
    return;
  }
  for (std::ptrdiff_t x = 0; x < stored_width_; ++x) dst[x * to_.step_x] = row[x];
}

void RowSink::put() {
  if (y_ == height_) return;  // a decoder that gives more rows than it announced
  // One push may complete no output row or several, so y_ counts input rows only.
  if (shrinking_)
    shrink_.push(row_.get(), [this](int y, const std::uint32_t* row) { place(y, row); });
  else
    place(y_, row_.get());
  ++y_;
}

// When shrinking, the black rows pass through the filter too, so shown rows near the break can
// blend picture and black.
Pixels RowSink::finish() {
  // Rows a decoder did not give are black; a picture whose rows all came is written once only.
  std::fill_n(row_.get(), width_, kOpaqueBlack);
  while (y_ < height_) put();
  row_ = {};
  return std::move(pixels_);
}

}  // namespace picture
