// Our own decoder of Windows bitmap files.
#pragma once

#include <cstdint>

#include "picture/pixels.h"
#include "picture/source.h"

namespace picture {

// Decodes a whole BMP file at its shown size within fit (see shown_size). Raises
// "ﾋﾞｯﾄﾏｯﾌﾟｲﾒｰｼﾞが不正です" for headers that are not those of a bitmap we decode, "ｽﾄﾘｰﾑからの読み込みｴﾗｰ"
// when the file is shorter than its headers announce, and the refusals of limits.h ("BMP ｴﾗｰ: …")
// for a picture beyond the limits. Sizes are checked before any allocation. A shrunk picture is converted one row at a
// time into the shrinking, except run-length data, which are decoded at full size first.
Pixels decode_bmp(Source& file, std::uint64_t max_pixels, Fit fit);

}  // namespace picture
