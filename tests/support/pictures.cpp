#include "support/pictures.h"

#include <algorithm>
#include <cstdlib>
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
    put32(info, 32, b.colors_used || b.bpp > 8 ? b.colors_used : static_cast<std::uint32_t>(b.palette.size()));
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
  jpeg_set_defaults(&c);
  if (j.stored != JCS_UNKNOWN) jpeg_set_colorspace(&c, j.stored);
  c.write_Adobe_marker = j.adobe_marker && (j.input == JCS_CMYK);
  jpeg_set_quality(&c, j.quality, TRUE);
  if (j.progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  const std::size_t stride = static_cast<std::size_t>(j.width) * c.input_components;
  if (samples.size() != stride * j.height) throw std::logic_error("samples do not match the picture");
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(samples.data() + c.next_scanline * stride);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::string file(reinterpret_cast<char*>(out), size);
  free(out);
  return file;
}

std::string with_size(std::string file, int width, int height) {
  const std::size_t sof = file.find("\xFF\xC0");
  file[sof + 5] = static_cast<char>(height >> 8);
  file[sof + 6] = static_cast<char>(height & 0xFF);
  file[sof + 7] = static_cast<char>(width >> 8);
  file[sof + 8] = static_cast<char>(width & 0xFF);
  return file;
}

}  // namespace fixtures
