#include "picture/formats.h"

#include <cstring>
#include <string_view>

namespace picture {

namespace {

bool begins(const unsigned char* data, std::size_t size, std::size_t at, std::string_view sig) {
  return size >= at + sig.size() && std::memcmp(data + at, sig.data(), sig.size()) == 0;
}

// An ISO base media file whose brands name a HEIF still picture or sequence (HEIC, AVIF).
bool is_heif(const unsigned char* data, std::size_t size) {
  if (!begins(data, size, 4, "ftyp")) return false;
  const std::size_t box = std::size_t{data[0]} << 24 | std::size_t{data[1]} << 16 | std::size_t{data[2]} << 8 | data[3];
  const std::size_t end = std::min(std::min(box, size), kSignatureBytes);
  for (std::size_t at = 8; at + 4 <= end; at += at == 8 ? 8 : 4) {  // the major brand, then the compatible ones
    for (std::string_view brand : {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1", "avif", "avis"})
      if (begins(data, size, at, brand)) return true;
  }
  return false;
}

}  // namespace

std::optional<Format> sniff(const unsigned char* data, std::size_t size) {
  if (begins(data, size, 0, "\xFF\xD8\xFF")) return Format::Jpeg;
  if (begins(data, size, 0, "BM")) return Format::Bmp;
  if (begins(data, size, 0, "\x89PNG\r\n\x1A\n")) return Format::Png;
  if (begins(data, size, 0, "GIF87a") || begins(data, size, 0, "GIF89a")) return Format::Gif;
  if (begins(data, size, 0, "RIFF") && begins(data, size, 8, "WEBP")) return Format::WebP;
  if (begins(data, size, 0, std::string_view("II*\0", 4)) || begins(data, size, 0, std::string_view("MM\0*", 4)) ||
      begins(data, size, 0, std::string_view("II+\0", 4)) || begins(data, size, 0, std::string_view("MM\0+", 4)))
    return Format::Tiff;
  if (is_heif(data, size)) return Format::Heif;
  return std::nullopt;
}

}  // namespace picture
