#include "picture/exif.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace picture {
namespace {

constexpr unsigned char kSignature[] = {'E', 'x', 'i', 'f', 0, 0};
constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kShort = 3;
constexpr std::uint16_t kLong = 4;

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
    v = static_cast<std::uint16_t>(little_ ? a | b << 8 : a << 8 | b);
    return true;
  }

  bool U32(std::uint64_t at, std::uint32_t& v) const {
    std::uint16_t first = 0, second = 0;
    if (!U16(at, first) || !U16(at + 2, second)) return false;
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

 private:
  Source& source_;
  bool little_ = true;
  bool big_ = false;
};

}  // namespace

std::optional<TiffTag> tiff_first_directory_tag(Source& source, std::uint16_t tag) {
  Tiff tiff(source);
  if (!tiff.ReadHeader()) return std::nullopt;
  const std::uint64_t size = tiff.size();
  const std::uint64_t word = tiff.big() ? 8 : 4, entry_size = 4 + 2 * word;
  std::uint64_t ifd = 0, count = 0;
  if (!tiff.Word(word, ifd)) return std::nullopt;
  if (tiff.big()) {
    if (!tiff.U64(ifd, count)) return std::nullopt;
  } else {
    std::uint16_t short_count = 0;
    if (!tiff.U16(ifd, short_count)) return std::nullopt;
    count = short_count;
  }
  const std::uint64_t first = ifd + (tiff.big() ? 8 : 2);
  for (std::uint64_t i = 0; i < count && i <= size / entry_size; ++i) {
    const std::uint64_t entry = first + i * entry_size;
    std::uint16_t entry_tag = 0;
    TiffTag found{};
    if (!tiff.U16(entry, entry_tag) || !tiff.U16(entry + 2, found.type) || !tiff.Word(entry + 4, found.count))
      return std::nullopt;
    if (entry_tag != tag) continue;
    // One value sits in the first bytes of the value field.
    const std::uint64_t value = entry + 4 + word;
    if (found.type == kShort) {
      std::uint16_t v = 0;
      if (!tiff.U16(value, v)) return std::nullopt;
      found.value = v;
    } else if (found.type == kLong && !tiff.U32(value, found.value)) {
      return std::nullopt;
    }
    return found;
  }
  return std::nullopt;
}

std::optional<TiffTag> tiff_first_directory_tag(const unsigned char* data, std::size_t size, std::uint16_t tag) {
  if (!data) return std::nullopt;
  MemorySource source(std::string_view(reinterpret_cast<const char*>(data), size));
  return tiff_first_directory_tag(source, tag);
}

int exif_orientation(const unsigned char* data, std::size_t size) {
  if (!data || size < sizeof kSignature || std::memcmp(data, kSignature, sizeof kSignature) != 0) return 1;
  return tiff_orientation(data + sizeof kSignature, size - sizeof kSignature);
}

int tiff_orientation(const unsigned char* data, std::size_t size) {
  const std::optional<TiffTag> orientation = tiff_first_directory_tag(data, size, kOrientationTag);
  if (!orientation || orientation->type != kShort || orientation->count != 1) return 1;
  return orientation->value >= 1 && orientation->value <= 8 ? static_cast<int>(orientation->value) : 1;
}

}  // namespace picture
