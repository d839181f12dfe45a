// A picture file decoded into the screen's pixel format: BMP at once, JPEG at its first draw.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "picture/block.h"
#include "picture/limits.h"

namespace picture {

// 32-bit 0xFFRRGGBB per pixel (QImage::Format_RGB32), rows top-down, stride width * 4 bytes.
struct Pixels {
  int width = 0, height = 0;
  Block<std::uint32_t> data;
};

enum class Stage { Starting = 0, Running = 1, Ending = 2 };
using Progress = std::function<void(Stage, std::uint8_t percent)>;
// Milliseconds from any fixed start; the default is the steady clock.
using Clock = std::function<std::uint64_t()>;
std::uint64_t steady_ms();

struct Size {
  int width = 0, height = 0;
  bool operator==(const Size&) const = default;
};

// The room a picture is shown in (the screen's work area); no bound when a side is 0 or less.
using Fit = Size;

// The size a width x height upright picture is shown at within fit: as it is when it fits (never
// enlarged), else scaled by the smaller of the two ratios, aspect kept, each side rounded to the
// nearest pixel and at least 1.
Size shown_size(int width, int height, Fit fit);

// A picture file's bytes.
struct Bytes {
  Block<unsigned char> data;
  std::size_t size = 0;
};

class Picture {
 public:
  // Chooses the decoder by the extension of the file's own name (jpg and jpeg, bmp; any case),
  // before the file is opened. A BMP file is decoded in full here, read a window of rows at a
  // time; a JPEG file is read whole and only its header parsed. A picture beyond the limits of
  // limits.h is refused with its decoder's message. Raises base::Error with the failure texts of
  // the picture load. With a bound, the picture is shrunk to shown_size while it decodes: Width(),
  // Height() and the pixels are that size, and no full-size picture is held (except a run-length
  // BMP's, which is decoded whole first).
  //
  // With any_format, the decoder is chosen by the file's first bytes instead (formats.h), so
  // a PNG named ".jpg" shows; a file no decoder knows raises the extension's report. Formats
  // other than JPEG and BMP are read whole and decoded here.
  static std::unique_ptr<Picture> Load(const std::string& path_cp932, std::uint64_t max_pixels = kMaxPixels,
                                       Fit fit = {}, bool any_format = false);

  // The same from bytes in memory; ext is the extension without its dot.
  static std::unique_ptr<Picture> FromBytes(std::string_view bytes, std::string_view ext,
                                            std::uint64_t max_pixels = kMaxPixels, Fit fit = {},
                                            bool any_format = false);

  ~Picture();
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  bool IsJpeg() const { return jpeg_file_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Decoded() const { return pixels_.data != nullptr; }
  bool Failed() const { return failure_.has_value(); }

  // JPEG: decodes at the first call, with a Starting report, Running reports at most every
  // 500 ms while the percentage moves, and an Ending report (100, or 0 after a failure); the
  // file's bytes are released afterwards. A failed decoding raises "JPEG ｴﾗｰ #n" and is never
  // retried: later calls raise the same error again without reports. An exception from the
  // progress callback or the clock (read at every step) abandons the decoding and passes through
  // after the Ending report (0); the picture stays undecoded. BMP: no reports.
  const Pixels& Decode(const Progress& progress, const Clock& clock = {});

 private:
  Picture() = default;
  static std::unique_ptr<Picture> FromJpeg(Bytes bytes, std::uint64_t max_pixels, Fit fit);
  static std::unique_ptr<Picture> FromPixels(Pixels pixels);

  bool jpeg_file_ = false;
  int width_ = 0, height_ = 0;
  std::uint64_t max_pixels_ = kMaxPixels;
  Fit fit_;
  Bytes jpeg_;  // until decoded
  Pixels pixels_;
  std::optional<base::Error> failure_;
};

}  // namespace picture
