/*
 * Builds picture files in memory, byte by byte for BMP and EXIF and through libjpeg for JPEG, and
 * compares pictures. Sample makers such as gradient and photo return raw samples that make_jpeg or
 * rgb_bmp can take; the BMP makers end in make_bmp, which lays out the headers. The with_
 * functions return a changed copy of a finished JPEG, and tiff_block makes a block that with_exif
 * can wrap.
 */
#include "support/pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <stdexcept>

namespace fixtures {

std::string bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

void put16(std::string& s, std::size_t at, std::uint16_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8);
}

void put32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::string make_bmp(const Bmp& b) {
  const bool core = b.header == 12;
  std::string info(b.header, '\0');
  put32(info, 0, b.header);
  if (core) {
    put16(info, 4, static_cast<std::uint16_t>(b.width));
    put16(info, 6, static_cast<std::uint16_t>(b.height));
    put16(info, 8, 1);
    put16(info, 10, static_cast<std::uint16_t>(b.bpp));
  } else {
    put32(info, 4, static_cast<std::uint32_t>(b.width));
    put32(info, 8, static_cast<std::uint32_t>(b.height));
    put16(info, 12, 1);
    put16(info, 14, static_cast<std::uint16_t>(b.bpp));
    put32(info, 16, b.compression);
    put32(info, 20, b.size_image);
    // With no count given, a picture of up to 8 bits per pixel states its palette's size, so 8 bpp
    // with 3 colours writes 3; deeper ones write colors_used as it is, even 0.
    put32(info, 32, b.colors_used || b.bpp > 8 ? b.colors_used : static_cast<std::uint32_t>(b.palette.size()));
    // Only masks that fit wholly inside the header are written: 52 bytes hold three, 56 hold four.
    for (std::size_t i = 0; i < b.masks.size() && b.header > 40 && 40 + 4 * i + 4 <= info.size(); ++i)
      put32(info, 40 + 4 * i, b.masks[i]);
  }
  std::string extra;
  if (b.header == 40)
    for (std::size_t i = 0; i < b.masks.size() && i < 3; ++i)
      extra += std::string(4, '\0'), put32(extra, 4 * i, b.masks[i]);
  for (std::uint32_t c : b.palette) {
    extra += static_cast<char>(c & 0xFF);
    extra += static_cast<char>((c >> 8) & 0xFF);
    extra += static_cast<char>((c >> 16) & 0xFF);
    if (!core) extra += '\0';
  }
  std::string pixels = b.rle;
  // The outer % 4 keeps a row that is already a multiple of 4 from gaining 4 more bytes; a 3-byte
  // row gains 1, a 6-byte row 2.
  for (const std::string& row : b.rows) pixels += row + std::string((4 - row.size() % 4) % 4, '\0');
  std::string file(14, '\0');
  file[0] = 'B';
  file[1] = 'M';
  const std::size_t off = 14 + info.size() + extra.size();
  put32(file, 2, static_cast<std::uint32_t>(off + pixels.size()));
  put32(file, kOffBits, static_cast<std::uint32_t>(off));
  return file + info + extra + pixels;
}

std::string grey_bmp(int width, int height) {
  Bmp b{.width = width, .height = height, .bpp = 24};
  b.rows.assign(static_cast<std::size_t>(height), std::string(static_cast<std::size_t>(width) * 3, '\x80'));
  return make_bmp(b);
}

std::vector<std::uint8_t> gradient(int width, int height) {
  std::vector<std::uint8_t> s;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // max keeps a one-pixel side from dividing by zero; a width of 5 gives red 0, 63, 127, 191,
      // 255.
      s.push_back(static_cast<std::uint8_t>(x * 255 / std::max(1, width - 1)));
      s.push_back(static_cast<std::uint8_t>(y * 255 / std::max(1, height - 1)));
      s.push_back(static_cast<std::uint8_t>(128 + (x - y) * 64 / std::max(1, width + height)));
    }
  return s;
}

std::string make_jpeg(const Jpeg& j, const std::vector<std::uint8_t>& samples) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = j.width;
  c.image_height = j.height;
  c.input_components = j.input == JCS_GRAYSCALE ? 1 : j.input == JCS_CMYK ? 4 : 3;
  c.in_color_space = j.input;
  // The defaults depend on in_color_space and choose a stored colour space, so jpeg_set_colorspace
  // must follow them. It in turn sets the Adobe flag, so that is overridden after it.
  jpeg_set_defaults(&c);
  if (j.stored != JCS_UNKNOWN) jpeg_set_colorspace(&c, j.stored);
  c.write_Adobe_marker = j.adobe_marker && (j.input == JCS_CMYK);
  jpeg_set_quality(&c, j.quality, TRUE);
  if (j.progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  const std::size_t stride = static_cast<std::size_t>(j.width) * c.input_components;
  // A 32 x 24 RGB picture needs 96 * 24 = 2304 samples; with fewer, the loop below would read past
  // their end.
  if (samples.size() != stride * j.height) throw std::logic_error("samples do not match the picture");
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(samples.data() + c.next_scanline * stride);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  // out and size are final only after jpeg_finish_compress. The buffer comes from malloc and
  // outlives jpeg_destroy_compress, so it is copied and freed here.
  std::string file(reinterpret_cast<char*>(out), size);
  free(out);
  return file;
}

std::string with_size(std::string file, int width, int height) {
  // A 2-byte length and a 1-byte precision follow the marker, so the height starts 5 bytes in and
  // the width 7, high byte first: 300 becomes 01 2C. The file must contain this marker; a
  // progressive one has FF C2 instead.
  const std::size_t sof = file.find("\xFF\xC0");
  file[sof + 5] = static_cast<char>(height >> 8);
  file[sof + 6] = static_cast<char>(height & 0xFF);
  file[sof + 7] = static_cast<char>(width >> 8);
  file[sof + 8] = static_cast<char>(width & 0xFF);
  return file;
}

std::vector<std::uint8_t> photo(int width, int height) {
  std::vector<std::uint8_t> s;
  s.reserve(static_cast<std::size_t>(width) * height * 3);
  std::uint32_t seed = 12345;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double u = double(x) / width, v = double(y) / height;
      double r = 70 + 120 * u + 40 * std::sin(6 * v + 2 * u);
      double g = 60 + 100 * v + 50 * std::cos(5 * u - 3 * v);
      double b = 150 - 80 * u * v + 30 * std::sin(9 * (u + v));
      const double dx = u - 0.6, dy = v - 0.4;
      if (dx * dx + dy * dy < 0.04) r += 70, g -= 40;   // a disc
      if (std::abs(u - 0.25) < 0.03) b -= 90, g += 40;  // a bar
      if (u < 0.4 && v > 0.6) {                         // fabric
        const double t = 25 * std::sin(x * 0.9) * std::sin(y * 0.7);
        r += t, g += t, b += t;
      }
      // Unsigned wraparound and the fixed seed give the same sequence each time. The top four
      // bits, 0 to 15, make a grain of -8 to 7, shared by the pixel's three channels.
      seed = seed * 1664525u + 1013904223u;
      const double grain = static_cast<int>(seed >> 28) - 8;
      for (double c : {r, g, b}) s.push_back(static_cast<std::uint8_t>(std::clamp(c + grain, 0.0, 255.0)));
    }
  return s;
}

std::string rgb_bmp(int width, int height, const std::vector<std::uint8_t>& samples, bool top_down) {
  Bmp b{.width = width, .height = top_down ? -height : height, .bpp = 24};
  for (int i = 0; i < height; ++i) {
    const int y = top_down ? i : height - 1 - i;
    std::string row;
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = samples.data() + (static_cast<std::size_t>(y) * width + x) * 3;
      row += {static_cast<char>(p[2]), static_cast<char>(p[1]), static_cast<char>(p[0])};
    }
    b.rows.push_back(row);
  }
  return make_bmp(b);
}

// 34 is the segment length: its own 2 bytes, 6 for the Exif name and 26 of TIFF. The orientation
// fills one byte, so it must be 0 to 255.
std::string with_orientation(std::string jpeg, int orientation) {
  // "Exif\0\0", a little-endian TIFF header, one entry: 0x0112, a short, one value.
  const std::string app1 =
      bytes({0xFF, 0xE1, 0,    34,   'E', 'x', 'i', 'f', 0, 0, 'I',         'I', 42, 0, 8, 0, 0, 0,
             1,    0,    0x12, 0x01, 3,   0,   1,   0,   0, 0, orientation, 0,   0,  0, 0, 0, 0, 0});
  return jpeg.insert(2, app1);
}

namespace {

std::string tiff_u16(bool little, std::uint32_t v) {
  return little ? bytes({int(v & 0xFF), int(v >> 8 & 0xFF)}) : bytes({int(v >> 8 & 0xFF), int(v & 0xFF)});
}

std::string tiff_u32(bool little, std::uint32_t v) {
  return little ? tiff_u16(little, v & 0xFFFF) + tiff_u16(little, v >> 16)
                : tiff_u16(little, v >> 16) + tiff_u16(little, v & 0xFFFF);
}

// A directory that starts at offset at, its values behind it.
std::string tiff_directory(bool little, const std::vector<TiffField>& fields, std::uint32_t at) {
  std::string entries = tiff_u16(little, static_cast<std::uint32_t>(fields.size())), values;
  // Values start behind the 2-byte count, the 12-byte entries and the 4-byte next offset: one
  // field in a directory at 8 puts them at 8 + 2 + 12 + 4 = 26.
  const std::uint32_t values_at = at + 2 + 12 * static_cast<std::uint32_t>(fields.size()) + 4;
  for (const TiffField& f : fields) {
    entries += tiff_u16(little, f.tag) + tiff_u16(little, f.type) + tiff_u32(little, f.count);
    // Up to 4 bytes sit in the entry itself, left-aligned; setting at forces an offset even for
    // these.
    if (f.values.size() <= 4 && !f.at) {
      entries += f.values + std::string(4 - f.values.size(), '\0');
      continue;
    }
    entries += tiff_u32(little, f.at.value_or(values_at + static_cast<std::uint32_t>(values.size())));
    values += f.values;
    // An even length keeps the next value, or a directory placed behind this one, on the even
    // offset TIFF asks for.
    if (values.size() % 2) values += '\0';
  }
  return entries + tiff_u32(little, 0) + values;
}

}  // namespace

TiffField tiff_text(std::uint16_t tag, std::string_view text) {
  return {tag, 2, static_cast<std::uint32_t>(text.size() + 1), std::string(text) + '\0'};
}

TiffField tiff_number(bool little, std::uint16_t tag, std::uint16_t type, std::uint32_t value) {
  return {tag, type, 1, type == 3 ? tiff_u16(little, value) : tiff_u32(little, value)};
}

std::string tiff_block(bool little, std::vector<TiffField> first, const std::vector<TiffField>& exif) {
  const std::string head = (little ? "II" : "MM") + tiff_u16(little, 42) + tiff_u32(little, 8);
  if (exif.empty()) return head + tiff_directory(little, first, 8);
  // The Exif directory's offset depends on the first directory's length, so a zero stands in while
  // that is measured. The real offset takes the same 4 bytes; with no other fields it is 8 + 18 =
  // 26.
  first.push_back(tiff_number(little, 0x8769, 4, 0));
  const auto exif_at = static_cast<std::uint32_t>(head.size() + tiff_directory(little, first, 8).size());
  first.back() = tiff_number(little, 0x8769, 4, exif_at);
  return head + tiff_directory(little, first, 8) + tiff_directory(little, exif, exif_at);
}

std::string with_exif(std::string jpeg, const std::string& tiff) {
  // The length counts its own 2 bytes and the 6 of the Exif name, and has 16 bits, so tiff may
  // hold at most 65527 bytes.
  const std::size_t n = 2 + 6 + tiff.size();
  return jpeg.insert(2, bytes({0xFF, 0xE1, int(n >> 8), int(n & 0xFF)}) + std::string("Exif\0\0", 6) + tiff);
}

std::vector<std::uint32_t> imagemagick_resize(const std::string& path, int width, int height) {
  // The path goes to the shell in single quotes, which a quote inside it would end.
  if (path.find('\'') != std::string::npos) throw std::runtime_error("a quote in the path");
  const std::string command =
      "convert '" + path + "' -resize " + std::to_string(width) + "x" + std::to_string(height) + "! ppm:-";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) throw std::runtime_error("cannot run " + command);
  int w = 0, h = 0, max = 0;
  // popen succeeds even when the shell finds no convert, so a missing program shows up here as an
  // unreadable header. fgetc takes the one whitespace byte between header and pixels.
  if (std::fscanf(pipe.get(), "P6 %d %d %d", &w, &h, &max) != 3 || std::fgetc(pipe.get()) == EOF || w != width ||
      h != height || max != 255)
    throw std::runtime_error("no picture from " + command);
  std::vector<unsigned char> rgb(static_cast<std::size_t>(w) * h * 3);
  if (std::fread(rgb.data(), 1, rgb.size(), pipe.get()) != rgb.size())
    throw std::runtime_error("short picture from " + command);
  std::vector<std::uint32_t> pixels;
  for (std::size_t i = 0; i < rgb.size(); i += 3)
    pixels.push_back(0xFF000000u | std::uint32_t{rgb[i]} << 16 | std::uint32_t{rgb[i + 1]} << 8 | rgb[i + 2]);
  return pixels;
}

double psnr(const std::uint32_t* a, const std::uint32_t* b, std::size_t count) {
  double squares = 0;
  for (std::size_t i = 0; i < count; ++i)
    for (int shift : {0, 8, 16}) {
      const double d = double((a[i] >> shift) & 0xFF) - double((b[i] >> shift) & 0xFF);
      squares += d * d;
    }
  if (squares == 0) return std::numeric_limits<double>::infinity();
  // The mean runs over three channels per pixel, alpha left out. If each differs by 1, the mean
  // square is 1 and the result about 48.13 dB.
  return 10 * std::log10(255.0 * 255.0 * 3 * static_cast<double>(count) / squares);
}

}  // namespace fixtures
