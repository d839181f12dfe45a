// What a camera's EXIF block tells: how the stored picture is turned to be upright, and the day
// it was taken; and the reader of a TIFF block's first directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "picture/pixels.h"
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

// The day taken of a TIFF block (from its byte order mark on): DateTimeOriginal (0x9003) of the
// Exif directory that the first directory's tag 0x8769 points to or, when that gives none,
// DateTime (0x0132) of the first directory. Each is ASCII "YYYY:MM:DD HH:MM:SS" with its NUL,
// 20 bytes; as cameras write them, the NUL may be missing, or NULs and spaces may follow, up to
// 64 bytes in all. A value of any other form (blanks, all zeros), not a real date and time, or
// not wholly inside the block gives none, and so does a directory that cannot be read.
std::optional<DateTaken> tiff_date_taken(const unsigned char* data, std::size_t size);
// The same from a TIFF file's bytes, read a few at a time.
std::optional<DateTaken> tiff_date_taken(Source& source);
// The same from the payload of an APP1 marker (from the "Exif\0\0" signature on).
std::optional<DateTaken> exif_date_taken(const unsigned char* data, std::size_t size);
// The same from a HEIF file's Exif item: a big-endian 4-byte offset to the TIFF block, counted
// from the end of those bytes, then the block; an "Exif\0\0" left before the block is passed over.
std::optional<DateTaken> exif_item_date_taken(const unsigned char* data, std::size_t size);

}  // namespace picture
