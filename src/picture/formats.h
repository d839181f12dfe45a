// The picture formats beyond JPEG and BMP, each decoded by its own well-kept library, and the
// signatures that tell every format by its first bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "picture/picture.h"

namespace picture {

enum class Format { Jpeg, Bmp, Png, Gif, WebP, Tiff, Heif };

// The first bytes sniff needs at most.
inline constexpr std::size_t kSignatureBytes = 64;

// The format whose signature begins data; nullopt for none we decode.
std::optional<Format> sniff(const unsigned char* data, std::size_t size);

// Each decodes a whole file held in memory at its shown size within fit (see shown_size),
// upright by the orientation the file carries, alpha drawn over black, first frame only. Sizes
// are checked against the limits (limits.h), the library's own buffers included, before
// anything is allocated. Failures raise base::Error "<FORMAT> ｴﾗｰ: <reason>".
Pixels decode_png(const unsigned char* data, std::size_t size, std::uint64_t max_pixels, Fit fit);
Pixels decode_gif(const unsigned char* data, std::size_t size, std::uint64_t max_pixels, Fit fit);
Pixels decode_webp(const unsigned char* data, std::size_t size, std::uint64_t max_pixels, Fit fit);
Pixels decode_tiff(const unsigned char* data, std::size_t size, std::uint64_t max_pixels, Fit fit);
Pixels decode_heif(const unsigned char* data, std::size_t size, std::uint64_t max_pixels, Fit fit);

}  // namespace picture
