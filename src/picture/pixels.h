// What every decoder gives and takes: the screen's pixel format, the day a photo was taken, the
// sizes and the bound a picture is shown within, and the progress reports of a decoding that
// takes a while.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "picture/block.h"

namespace picture {

// The day a photo was taken, as its camera's clock said (exif.h).
struct DateTaken {
  int year = 0, month = 0, day = 0;
  bool operator==(const DateTaken&) const = default;
};

// True for a day of the Gregorian calendar in the years 1 to 9999.
bool is_real_date(int year, int month, int day);

// 32-bit 0xFFRRGGBB per pixel (QImage::Format_RGB32), rows top-down, stride width * 4 bytes;
// and the day the file says it was taken, read with the rest of its header.
struct Pixels {
  int width = 0, height = 0;
  Block<std::uint32_t> data;
  std::optional<DateTaken> taken{};
};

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

enum class Stage { Starting = 0, Running = 1, Ending = 2 };
using Progress = std::function<void(Stage, std::uint8_t percent)>;
// Milliseconds from any fixed start; the default is the steady clock.
using Clock = std::function<std::uint64_t()>;
std::uint64_t steady_ms();

}  // namespace picture
