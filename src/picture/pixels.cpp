/*
 * Stateless arithmetic for the decoders: checking a calendar date, reading a millisecond clock and
 * fitting a size into a bound.
 */
#include "picture/pixels.h"

#include <algorithm>
#include <chrono>

namespace picture {

bool is_real_date(int year, int month, int day) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

std::uint64_t steady_ms() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

Size shown_size(int width, int height, Fit fit) {
  if (fit.width <= 0 || fit.height <= 0 || (width <= fit.width && height <= fit.height)) return {width, height};
  const std::int64_t w = width, h = height, bw = fit.width, bh = fit.height;
  // In integers, so that the side that limits gets exactly the bound's.
  if (bw * h <= bh * w) return {fit.width, static_cast<int>(std::max<std::int64_t>(1, (2 * h * bw + w) / (2 * w)))};
  // Here the height limits. For 4000 × 3000 within 1920 × 1080 the width is (2 × 4000 × 1080 +
  // 3000) / 6000 = 1440; adding h before dividing by 2h rounds to the nearest.
  return {static_cast<int>(std::max<std::int64_t>(1, (2 * w * bh + h) / (2 * h))), fit.height};
}

}  // namespace picture
