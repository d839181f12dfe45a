// The picture formats, one entry each: its name, its extensions, the signature that tells it by
// its first bytes, and its decoder. Picture (picture.h) chooses a decoder here, by the extension or
// by the file's content; the picture-type rule of the folder listing asks here which names are
// pictures'.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "picture/pixels.h"
#include "picture/source.h"

namespace picture {

// How far an extension reaches while formats are taken by their extension (without any_format,
// the view setting 形式 off); with any_format, every extension names a picture and the file's
// first bytes choose the decoder. Each reaches as far as those above it, and further.
enum class Reach {
  Always,     // a picture's name and its decoder: ".jpg", ".bmp"
  Named,      // its decoder when a file of that name is loaded, but no picture's name in a folder
  AnyFormat,  // only with any_format
};

struct Extension {
  std::string_view name;  // lower case, without the dot
  Reach reach;
};

struct FormatEntry {
  std::string_view name;
  std::span<const Extension> extensions;
  // True when data, a file's first bytes (at most kSignatureBytes), begin a file of the format.
  bool (*signature)(const unsigned char* data, std::size_t size);
  // Decodes at load from the file a window or a library's read at a time; the file is never held
  // whole. nullptr: it is read whole, its size counted as memory first (limits.h).
  Pixels (*decode_windows)(Source& file, std::uint64_t max_pixels, Fit fit);
  // Decodes at load from the whole file in memory (WebP: libwebpdemux needs it whole). JPEG has
  // neither: its header is read at load and its data decoded at the first draw (Picture, jpeg.h).
  Pixels (*decode_whole)(const unsigned char* data, std::size_t size, std::uint64_t max_pixels, Fit fit);
};

// Every format, in the order a file chooser lists their extensions.
std::span<const FormatEntry> formats();

// The first bytes sniff needs at most.
inline constexpr std::size_t kSignatureBytes = 64;

// The format whose signature begins data; nullptr for none we decode.
const FormatEntry* sniff(const unsigned char* data, std::size_t size);

// The format an extension names (without its dot, any case of A to Z) when reaching as far as
// reach; nullptr for none.
const FormatEntry* format_named(std::string_view ext, Reach reach);

}  // namespace picture
