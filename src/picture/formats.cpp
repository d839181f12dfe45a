/*
 * Ties each picture format to its extensions, signature test and decoder in one constant table,
 * and looks formats up there by first bytes or by extension. Both lookups return the first
 * matching row as a pointer into the table, which stays valid for the whole run and is not the
 * caller's to free.
 */
#include "picture/formats.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/cp932.h"
#include "picture/bmp.h"
#include "picture/gif.h"
#include "picture/heif.h"
#include "picture/png.h"
#include "picture/tiff.h"
#include "picture/webp.h"

namespace picture {

namespace {

// The length is tested before the bytes are compared, so short or empty data simply does not
// match.
bool begins(const unsigned char* data, std::size_t size, std::size_t at, std::string_view sig) {
  return size >= at + sig.size() && std::memcmp(data + at, sig.data(), sig.size()) == 0;
}

bool is_jpeg(const unsigned char* data, std::size_t size) { return begins(data, size, 0, "\xFF\xD8\xFF"); }

bool is_bmp(const unsigned char* data, std::size_t size) { return begins(data, size, 0, "BM"); }

bool is_png(const unsigned char* data, std::size_t size) { return begins(data, size, 0, "\x89PNG\r\n\x1A\n"); }

// Bytes 4 to 7 hold the RIFF chunk's size, which differs from file to file and is passed over.
bool is_webp(const unsigned char* data, std::size_t size) {
  return begins(data, size, 0, "RIFF") && begins(data, size, 8, "WEBP");
}

bool is_gif(const unsigned char* data, std::size_t size) {
  return begins(data, size, 0, "GIF87a") || begins(data, size, 0, "GIF89a");
}

// Either byte order, classic or BigTIFF.
bool is_tiff(const unsigned char* data, std::size_t size) {
  using std::string_view_literals::operator""sv;
  // The sv suffix keeps the NULs inside the signatures; made from a plain literal, "MM\0*" would
  // end at "MM" and match far too much.
  for (std::string_view sig : {"II*\0"sv, "MM\0*"sv, "II+\0"sv, "MM\0+"sv})
    if (begins(data, size, 0, sig)) return true;
  return false;
}

// An ISO base media file whose brands name a HEIF still picture or sequence (HEIC, AVIF).
bool is_heif(const unsigned char* data, std::size_t size) {
  if (!begins(data, size, 4, "ftyp")) return false;
  // The match at 4 has shown that at least 8 bytes are there, so the box size can be read.
  const std::size_t box = std::size_t{data[0]} << 24 | std::size_t{data[1]} << 16 | std::size_t{data[2]} << 8 | data[3];
  // Brands are looked for only inside the box, the data and the sniffed bytes. A box of 24 bytes
  // has them at 8, 16 and 20; the 4 bytes at 12 are the minor version.
  const std::size_t end = std::min(std::min(box, size), kSignatureBytes);
  for (std::size_t at = 8; at + 4 <= end; at += at == 8 ? 8 : 4) {  // the major brand, then the compatible ones
    for (std::string_view brand : {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1", "avif", "avis"})
      if (begins(data, size, at, brand)) return true;
  }
  return false;
}

constexpr Extension kJpeg[] = {{"jpg", Reach::Always}, {"jpeg", Reach::Named}, {"jpe", Reach::AnyFormat}};
constexpr Extension kBmp[] = {{"bmp", Reach::Always}};
constexpr Extension kPng[] = {{"png", Reach::AnyFormat}};
constexpr Extension kWebP[] = {{"webp", Reach::AnyFormat}};
constexpr Extension kGif[] = {{"gif", Reach::AnyFormat}};
constexpr Extension kTiff[] = {{"tif", Reach::AnyFormat}, {"tiff", Reach::AnyFormat}};
constexpr Extension kHeif[] = {{"heic", Reach::AnyFormat}, {"heif", Reach::AnyFormat}, {"avif", Reach::AnyFormat}};

// clang-format off
constexpr FormatEntry kFormats[] = {
    {"JPEG", kJpeg, is_jpeg, nullptr, nullptr},  // the header at load, the data at the first draw
    {"BMP", kBmp, is_bmp, decode_bmp, nullptr},
    {"PNG", kPng, is_png, decode_png, nullptr},
    {"WebP", kWebP, is_webp, nullptr, decode_webp},  // read whole
    {"GIF", kGif, is_gif, decode_gif, nullptr},
    {"TIFF", kTiff, is_tiff, decode_tiff, nullptr},
    {"HEIF", kHeif, is_heif, decode_heif, nullptr},
};
// clang-format on

}  // namespace

std::span<const FormatEntry> formats() { return kFormats; }

const FormatEntry* sniff(const unsigned char* data, std::size_t size) {
  // Should two tests pass, table order decides: is_heif looks for fixed bytes only from 4 on, the
  // others from 0.
  for (const FormatEntry& f : kFormats)
    if (f.signature(data, size)) return &f;
  return nullptr;
}

// Relies on the order of Reach's values: "JPEG" is found with Named or AnyFormat, but gives
// nullptr with Always.
const FormatEntry* format_named(std::string_view ext, Reach reach) {
  const std::string lower = base::ascii_lower(ext);
  for (const FormatEntry& f : kFormats)
    for (const Extension& e : f.extensions)
      if (e.name == lower && e.reach <= reach) return &f;
  return nullptr;
}

}  // namespace picture
