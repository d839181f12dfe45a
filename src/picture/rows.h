// Where a decoder's rows go: each stored row, top first, into its upright place in the shown
// pixels, shrunk on the way when the picture is shown smaller than it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "picture/block.h"
#include "picture/pixels.h"
#include "picture/resample.h"

namespace picture {

inline constexpr std::uint32_t kOpaqueBlack = 0xFF000000u;

// A pixel of 8-bit channels with its alpha drawn over black.
inline std::uint32_t over_black(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
  if (a != 255) {
    r = (r * a + 127) / 255;
    g = (g * a + 127) / 255;
    b = (b * a + 127) / 255;
  }
  return kOpaqueBlack | r << 16 | g << 8 | b;
}

// Where the stored pixel (x, y) of a w x h picture goes in the upright buffer:
// origin + x * step_x + y * step_y, for an EXIF orientation (picture/exif.h).
struct Placement {
  std::ptrdiff_t origin, step_x, step_y;
};
Placement placement(int orientation, std::ptrdiff_t w, std::ptrdiff_t h);

class RowSink {
 public:
  // For a stored width x height picture turned by orientation and shown within fit. Raises,
  // with nothing allocated, the refusals of limits.h in the name of format (the decoder's name
  // in its reports) beyond the limits or when the shown pixels, the shrinking and decoder_bytes
  // (the decoder's own buffers) would not fit in memory; "<format> ｴﾗｰ: the picture has no
  // pixels" for a side of 0.
  void start(std::string_view format, std::uint64_t width, std::uint64_t height, int orientation,
             std::uint64_t max_pixels, Fit fit, std::uint64_t decoder_bytes);
  // The buffer for the next stored row, width pixels: fill it, then put().
  std::uint32_t* row() { return row_.get(); }
  int width() const { return width_; }
  void put();
  // The shown pixels, upright; rows never put stay black.
  Pixels finish();
  // The shown (upright) size once started.
  Size shown() const { return {pixels_.width, pixels_.height}; }

 private:
  void place(int y, const std::uint32_t* row);

  int width_ = 0, height_ = 0;  // the stored picture
  int stored_width_ = 0;        // a stored row once shrunk
  int y_ = 0;                   // rows put
  Placement to_{};
  bool shrinking_ = false;
  Resampler shrink_;
  Block<std::uint32_t> row_;
  Pixels pixels_;
};

}  // namespace picture
