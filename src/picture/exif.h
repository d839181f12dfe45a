// The orientation tag of a camera's EXIF block: how the stored picture is turned to be upright;
// and the reader of a TIFF block's first directory it is read with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "picture/source.h"

namespace picture {

// 1 upright; 2 mirrored left to right; 3 turned half round; 4 mirrored top to bottom;
// 5 mirrored along the main diagonal; 6 turned a quarter clockwise to be upright; 7 mirrored along
// the other diagonal; 8 turned a quarter anticlockwise to be upright.
inline bool turns_sideways(int orientation) { return orientation >= 5 && orientation <= 8; }

// The orientation in the payload of an APP1 marker (the bytes after its length field, from the
// "Exif\0\0" signature on), read from the first directory only. Any other payload, and a tag
// that is missing, unreadable or out of range, give 1.
int exif_orientation(const unsigned char* data, std::size_t size);

// The same from the TIFF block itself (from its byte order mark on), as PNG's eXIf chunk holds it.
int tiff_orientation(const unsigned char* data, std::size_t size);

// A tag of the first directory of a TIFF block (from its byte order mark on, classic or
// BigTIFF): its type, its count of values, and its first value when that is a SHORT or a LONG
// (else 0). nullopt when the tag is missing or the directory cannot be read up to it.
struct TiffTag {
  std::uint16_t type = 0;
  std::uint64_t count = 0;
  std::uint32_t value = 0;
};
std::optional<TiffTag> tiff_first_directory_tag(const unsigned char* data, std::size_t size, std::uint16_t tag);
// The same from a file's bytes, read a few at a time.
std::optional<TiffTag> tiff_first_directory_tag(Source& source, std::uint16_t tag);

}  // namespace picture
