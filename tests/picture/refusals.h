// The texts of the limits' refusals (picture/limits.h) as a user reads them, for the tests of
// every decoder.
#pragma once

#include <cstdint>
#include <string>

#include "base/cp932.h"

// "<format> ｴﾗｰ: 画像が大きすぎます (<width> × <height>)", in CP932.
inline std::string too_big(const std::string& format, std::uint64_t width, std::uint64_t height) {
  return base::sj(format + " ｴﾗｰ: 画像が大きすぎます (" + std::to_string(width) + " × " + std::to_string(height) + ")");
}

// "<format> ｴﾗｰ: 画像を読み込むﾒﾓﾘが足りません", in CP932.
inline std::string no_memory(const std::string& format) {
  return base::sj(format + " ｴﾗｰ: 画像を読み込むﾒﾓﾘが足りません");
}
