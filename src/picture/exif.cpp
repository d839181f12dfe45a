/*
 * Finds single tags in the directories of a TIFF block, and from them works out a picture's
 * orientation and the day it was taken. Payloads in memory lose whatever precedes the byte order
 * mark and are wrapped in a MemorySource, so they and files go through the same Tiff reader.
 * ReadHeader has to succeed before any other read, because it sets the byte order and offset width
 * the rest depend on. Find then locates an entry, whose type and count are checked before its
 * value is used. Failures travel up as false or nullopt; an orientation then becomes 1 and a date
 * none.
 */
#include "picture/exif.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace picture {
namespace {

constexpr unsigned char kSignature[] = {'E', 'x', 'i', 'f', 0, 0};
constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kDateTimeTag = 0x0132;
constexpr std::uint16_t kExifDirectoryTag = 0x8769;
constexpr std::uint16_t kDateTimeOriginalTag = 0x9003;
constexpr std::uint16_t kAscii = 2;
constexpr std::uint16_t kShort = 3;
constexpr std::uint16_t kLong = 4;
constexpr std::uint16_t kIfd = 13;
constexpr std::uint16_t kLong8 = 16;
constexpr std::uint16_t kIfd8 = 18;
// libtiff refuses a directory of more entries; none past them is read, whatever the count says.
constexpr std::uint64_t kMaxEntries = 4096;
// "YYYY:MM:DD HH:MM:SS" and the NULs or spaces cameras leave behind it.
constexpr std::string_view kDateForm = "0000:00:00 00:00:00";
// Caps the count a file may claim, and so the bytes fetched for one date.
constexpr std::uint64_t kMaxDateBytes = 64;

// A TIFF block from its byte order mark on; every read is checked against its end.
class Tiff {
 public:
  explicit Tiff(Source& source) : source_(source) {}

  // The byte order and the kind: classic (42) or BigTIFF (43, offsets of 8 bytes).
  bool ReadHeader() {
    const unsigned char* mark = source_.fetch(0, 2);
    if (!mark) return false;
    if (mark[0] == 'I' && mark[1] == 'I') {
      little_ = true;
    } else if (mark[0] == 'M' && mark[1] == 'M') {
      little_ = false;
    } else {
      return false;
    }
    std::uint16_t magic = 0;
    // U16 already needs little_, so the mark comes first: 2A 00 after "II" gives 42, but would
    // give 0x2A00 in the other order.
    if (!U16(2, magic) || (magic != 42 && magic != 43)) return false;
    big_ = magic == 43;
    return true;
  }
  bool big() const { return big_; }
  std::uint64_t size() const { return source_.size(); }

  bool U16(std::uint64_t at, std::uint16_t& v) const {
    const unsigned char* p = source_.fetch(at, 2);
    if (!p) return false;
    const unsigned a = p[0], b = p[1];
    // The bytes 12 01 in a little-endian block and 01 12 in a big-endian one both give 0x0112.
    v = static_cast<std::uint16_t>(little_ ? a | b << 8 : a << 8 | b);
    return true;
  }

  bool U32(std::uint64_t at, std::uint32_t& v) const {
    std::uint16_t first = 0, second = 0;
    if (!U16(at, first) || !U16(at + 2, second)) return false;
    // Each half is widened before the shift; a plain uint16_t would be promoted to int, and 0x8000
    // << 16 does not fit there.
    v = little_ ? std::uint32_t{second} << 16 | first : std::uint32_t{first} << 16 | second;
    return true;
  }

  bool U64(std::uint64_t at, std::uint64_t& v) const {
    std::uint32_t first = 0, second = 0;
    if (!U32(at, first) || !U32(at + 4, second)) return false;
    v = little_ ? std::uint64_t{second} << 32 | first : std::uint64_t{first} << 32 | second;
    return true;
  }

  // An offset or a count: 4 bytes in a classic file, 8 in a BigTIFF.
  bool Word(std::uint64_t at, std::uint64_t& v) const {
    if (big_) return U64(at, v);
    std::uint32_t w = 0;
    if (!U32(at, w)) return false;
    v = w;
    return true;
  }

  const unsigned char* Fetch(std::uint64_t at, std::size_t n) const { return source_.fetch(at, n); }

  // A classic header has this offset right after the magic number, at 4; BigTIFF has its offset
  // size and a reserved field there, which moves the offset to 8.
  bool FirstDirectory(std::uint64_t& at) const { return Word(big_ ? 8 : 4, at); }

  // The entry of a tag in the directory at ifd: its type, its count and where its value field
  // is. nullopt when the tag is missing or the directory cannot be read up to it.
  struct Entry {
    std::uint16_t type = 0;
    std::uint64_t count = 0;
    std::uint64_t value = 0;
  };
  std::optional<Entry> Find(std::uint64_t ifd, std::uint16_t tag) const {
    // An entry is tag, type, count and value field: 4 + 2 * 4 = 12 bytes in a classic file, 4 + 2
    // * 8 = 20 in a BigTIFF.
    const std::uint64_t word = big_ ? 8 : 4, entry_size = 4 + 2 * word;
    std::uint64_t count = 0;
    if (big_) {
      if (!U64(ifd, count)) return std::nullopt;
    } else {
      std::uint16_t short_count = 0;
      if (!U16(ifd, short_count)) return std::nullopt;
      count = short_count;
    }
    // The count was read at ifd, and the entries read are few: no offset below wraps.
    const std::uint64_t first = ifd + (big_ ? 8 : 2);
    for (std::uint64_t i = 0; i < count && i < kMaxEntries; ++i) {
      const std::uint64_t at = first + i * entry_size;
      std::uint16_t entry_tag = 0;
      Entry found;
      if (!U16(at, entry_tag) || !U16(at + 2, found.type) || !Word(at + 4, found.count)) return std::nullopt;
      // The entries are not assumed to be sorted, so the search goes on past higher tags; of
      // duplicates the first wins.
      if (entry_tag != tag) continue;
      // This is a position, 8 bytes into a classic entry and 12 into a BigTIFF one. Whether the
      // field there holds the value or an offset to it is for the caller to tell from type and
      // count.
      found.value = at + 4 + word;
      return found;
    }
    return std::nullopt;
  }

 private:
  // Held by reference, so the source must outlive the reader.
  Source& source_;
  bool little_ = true;
  bool big_ = false;
};

// "YYYY:MM:DD HH:MM:SS", then only NULs or spaces.
std::optional<DateTaken> parse_date(const unsigned char* p, std::size_t n) {
  if (n < kDateForm.size()) return std::nullopt;
  for (std::size_t i = 0; i < n; ++i) {
    const char c = static_cast<char>(p[i]);
    // A '0' in the form stands for any digit and its other characters for themselves; from index
    // 19 on only the padding is allowed.
    const bool fits = i >= kDateForm.size() ? c == '\0' || c == ' '
                      : kDateForm[i] == '0' ? c >= '0' && c <= '9'
                                            : c == kDateForm[i];
    if (!fits) return std::nullopt;
  }
  // Needs no check of its own, as the loop above has proved these places to be digits:
  // "2023:07:14" gives 2023, 7 and 14.
  const auto number = [p](std::size_t at, std::size_t digits) {
    int v = 0;
    for (std::size_t i = at; i < at + digits; ++i) v = v * 10 + (p[i] - '0');
    return v;
  };
  const DateTaken date{number(0, 4), number(5, 2), number(8, 2)};
  // The time is checked but not kept: an impossible hour discards the day as well. A second of 60
  // is refused.
  if (number(11, 2) > 23 || number(14, 2) > 59 || number(17, 2) > 59) return std::nullopt;
  if (!is_real_date(date.year, date.month, date.day)) return std::nullopt;
  return date;
}

std::optional<DateTaken> read_date(const Tiff& tiff, std::uint64_t ifd, std::uint16_t tag) {
  const std::optional<Tiff::Entry> entry = tiff.Find(ifd, tag);
  if (!entry || entry->type != kAscii || entry->count < kDateForm.size() || entry->count > kMaxDateBytes)
    return std::nullopt;
  // Longer than any value field: it holds where the text is.
  std::uint64_t at = 0;
  if (!tiff.Word(entry->value, at)) return std::nullopt;
  const std::size_t n = static_cast<std::size_t>(entry->count);
  // Fetched whole or not at all, so a text running past the end of the block gives no date.
  const unsigned char* text = tiff.Fetch(at, n);
  return text ? parse_date(text, n) : std::nullopt;
}

// Takes the offset in the width its type states: a BigTIFF may still store it as a 4-byte LONG,
// while the 8-byte types are accepted in a BigTIFF only, since a classic value field has just 4
// bytes.
std::optional<std::uint64_t> exif_directory(const Tiff& tiff, std::uint64_t first) {
  const std::optional<Tiff::Entry> entry = tiff.Find(first, kExifDirectoryTag);
  if (!entry || entry->count != 1) return std::nullopt;
  if (entry->type == kLong || entry->type == kIfd) {
    std::uint32_t at = 0;
    if (!tiff.U32(entry->value, at)) return std::nullopt;
    return at;
  }
  std::uint64_t at = 0;
  if (tiff.big() && (entry->type == kLong8 || entry->type == kIfd8) && tiff.U64(entry->value, at)) return at;
  return std::nullopt;
}

}  // namespace

std::optional<TiffTag> tiff_first_directory_tag(Source& source, std::uint16_t tag) {
  Tiff tiff(source);
  std::uint64_t first = 0;
  if (!tiff.ReadHeader() || !tiff.FirstDirectory(first)) return std::nullopt;
  const std::optional<Tiff::Entry> entry = tiff.Find(first, tag);
  if (!entry) return std::nullopt;
  TiffTag found{entry->type, entry->count, 0};
  // One value sits in the first bytes of the value field.
  if (found.type == kShort) {
    std::uint16_t v = 0;
    if (!tiff.U16(entry->value, v)) return std::nullopt;
    found.value = v;
  } else if (found.type == kLong && !tiff.U32(entry->value, found.value)) {
    return std::nullopt;
  }
  return found;
}

std::optional<TiffTag> tiff_first_directory_tag(const unsigned char* data, std::size_t size, std::uint16_t tag) {
  if (!data) return std::nullopt;
  MemorySource source(std::string_view(reinterpret_cast<const char*>(data), size));
  return tiff_first_directory_tag(source, tag);
}

std::optional<DateTaken> tiff_date_taken(Source& source) {
  Tiff tiff(source);
  std::uint64_t first = 0;
  if (!tiff.ReadHeader() || !tiff.FirstDirectory(first)) return std::nullopt;
  // A missing Exif directory and an original date that is absent or malformed both fall through to
  // the first directory's DateTime.
  if (const std::optional<std::uint64_t> exif = exif_directory(tiff, first))
    if (const std::optional<DateTaken> original = read_date(tiff, *exif, kDateTimeOriginalTag)) return original;
  return read_date(tiff, first, kDateTimeTag);
}

std::optional<DateTaken> tiff_date_taken(const unsigned char* data, std::size_t size) {
  if (!data) return std::nullopt;
  MemorySource source(std::string_view(reinterpret_cast<const char*>(data), size));
  return tiff_date_taken(source);
}

std::optional<DateTaken> exif_date_taken(const unsigned char* data, std::size_t size) {
  if (!data || size < sizeof kSignature || std::memcmp(data, kSignature, sizeof kSignature) != 0) return std::nullopt;
  return tiff_date_taken(data + sizeof kSignature, size - sizeof kSignature);
}

// The offset counts from byte 4. With 00 00 00 06 the block starts at 4 + 6 = 10, just past a
// signature at 4; with an offset of 0 the signature is still in front and exif_date_taken strips
// it.
std::optional<DateTaken> exif_item_date_taken(const unsigned char* data, std::size_t size) {
  if (!data || size < 4) return std::nullopt;
  const std::uint64_t offset =
      std::uint64_t{data[0]} << 24 | std::uint64_t{data[1]} << 16 | std::uint64_t{data[2]} << 8 | data[3];
  // Compared with what is left rather than added first, so a huge offset cannot wrap; size is at
  // least 4 here. An offset equal to size - 4 leaves an empty block, which fails at its header.
  if (offset > size - 4) return std::nullopt;
  const std::size_t at = 4 + static_cast<std::size_t>(offset);
  if (size - at >= sizeof kSignature && std::memcmp(data + at, kSignature, sizeof kSignature) == 0)
    return exif_date_taken(data + at, size - at);
  return tiff_date_taken(data + at, size - at);
}

int exif_orientation(const unsigned char* data, std::size_t size) {
  if (!data || size < sizeof kSignature || std::memcmp(data, kSignature, sizeof kSignature) != 0) return 1;
  return tiff_orientation(data + sizeof kSignature, size - sizeof kSignature);
}

int tiff_orientation(const unsigned char* data, std::size_t size) {
  const std::optional<TiffTag> orientation = tiff_first_directory_tag(data, size, kOrientationTag);
  if (!orientation || orientation->type != kShort || orientation->count != 1) return 1;
  // The value comes straight from the file, so 0 or 9 is turned into 1 here and callers see 1 to 8
  // only.
  return orientation->value >= 1 && orientation->value <= 8 ? static_cast<int>(orientation->value) : 1;
}

}  // namespace picture
