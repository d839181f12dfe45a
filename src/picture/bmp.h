// Our own decoder of Windows bitmap files.
#pragma once

#include <cstddef>
#include <cstdint>

#include "picture/picture.h"

namespace picture {

// Decodes a whole BMP file held in memory. Raises "ﾋﾞｯﾄﾏｯﾌﾟｲﾒｰｼﾞが不正です" for headers that are
// not those of a bitmap we decode (or a picture above max_pixels), and "ｽﾄﾘｰﾑからの読み込みｴﾗｰ"
// when the file is shorter than its headers announce. Sizes are checked before any allocation.
Pixels decode_bmp(const unsigned char* data, std::size_t size, std::uint64_t max_pixels);

}  // namespace picture
