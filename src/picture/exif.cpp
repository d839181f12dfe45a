#include "picture/exif.h"

#include <cstdint>
#include <cstring>

namespace picture {
namespace {

constexpr unsigned char kSignature[] = {'E', 'x', 'i', 'f', 0, 0};
constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kShort = 3;
constexpr std::size_t kEntrySize = 12;

// The TIFF block after the signature; every read is checked against its end.
class Tiff {
 public:
  Tiff(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}

  bool ReadByteOrder() {
    if (size_ < 8) return false;
    if (data_[0] == 'I' && data_[1] == 'I') {
      little_ = true;
    } else if (data_[0] == 'M' && data_[1] == 'M') {
      little_ = false;
    } else {
      return false;
    }
    std::uint16_t magic = 0;
    return U16(2, magic) && magic == 42;
  }

  bool U16(std::size_t at, std::uint16_t& v) const {
    if (at > size_ || size_ - at < 2) return false;
    const unsigned a = data_[at], b = data_[at + 1];
    v = static_cast<std::uint16_t>(little_ ? a | b << 8 : a << 8 | b);
    return true;
  }

  bool U32(std::size_t at, std::uint32_t& v) const {
    std::uint16_t first = 0, second = 0;
    if (!U16(at, first) || !U16(at + 2, second)) return false;
    v = little_ ? std::uint32_t{second} << 16 | first : std::uint32_t{first} << 16 | second;
    return true;
  }

 private:
  const unsigned char* data_;
  std::size_t size_;
  bool little_ = true;
};

}  // namespace

int exif_orientation(const unsigned char* data, std::size_t size) {
  if (!data || size < sizeof kSignature || std::memcmp(data, kSignature, sizeof kSignature) != 0) return 1;
  return tiff_orientation(data + sizeof kSignature, size - sizeof kSignature);
}

int tiff_orientation(const unsigned char* data, std::size_t size) {
  if (!data) return 1;
  Tiff tiff(data, size);
  std::uint32_t ifd = 0;
  std::uint16_t count = 0;
  if (!tiff.ReadByteOrder() || !tiff.U32(4, ifd) || !tiff.U16(ifd, count)) return 1;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = std::size_t{ifd} + 2 + i * kEntrySize;
    std::uint16_t tag = 0, type = 0, value = 0;
    std::uint32_t values = 0;
    if (!tiff.U16(entry, tag) || !tiff.U16(entry + 2, type) || !tiff.U32(entry + 4, values)) return 1;
    if (tag != kOrientationTag) continue;
    // One short sits in the first bytes of the value field.
    if (type != kShort || values != 1 || !tiff.U16(entry + 8, value)) return 1;
    return value >= 1 && value <= 8 ? value : 1;
  }
  return 1;
}

}  // namespace picture
