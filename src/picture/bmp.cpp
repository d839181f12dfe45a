#include "picture/bmp.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>
#include <vector>

#include "base/cp932.h"
#include "base/error.h"

static_assert(std::endian::native == std::endian::little, "pixel rows are built as little-endian words");

namespace picture {
namespace {

constexpr std::uint32_t kBlack = 0xFF000000u;
constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3;
constexpr std::size_t kFileHeader = 14;

[[noreturn]] void invalid() { throw base::Error(base::sj("ﾋﾞｯﾄﾏｯﾌﾟｲﾒｰｼﾞが不正です")); }
[[noreturn]] void cut_short() { throw base::Error(base::sj("ｽﾄﾘｰﾑからの読み込みｴﾗｰ")); }

std::uint16_t u16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t u32(const unsigned char* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

// One colour channel of a bit-field pixel, scaled to 0..255.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  std::uint32_t max = 0;  // mask >> shift

  explicit Channel(std::uint32_t m) : mask(m), shift(m ? std::countr_zero(m) : 0), max(m >> shift) {}
  bool is_byte() const { return max == 0xFF; }
  std::uint32_t get(std::uint32_t px) const {
    std::uint64_t v = (px & mask) >> shift;
    return static_cast<std::uint32_t>((v * 255 + max / 2) / max);
  }
};

struct Layout {
  std::int64_t width = 0, height = 0;  // height as stored: negative for top-down rows
  int bpp = 0;
  std::uint32_t compression = kRgb;
  std::uint32_t size_image = 0;
  std::array<std::uint32_t, 3> masks{};  // red, green, blue
};

struct Image {
  std::uint32_t* pixels;
  std::int64_t width, height;
  bool top_down;
  std::uint32_t* row(std::int64_t stored) const { return pixels + (top_down ? stored : height - 1 - stored) * width; }
};

void decode_indexed(const Image& img, const unsigned char* src, std::size_t row_bytes, int bpp,
                    const std::array<std::uint32_t, 256>& pal) {
  const std::int64_t w = img.width;
  for (std::int64_t r = 0; r < img.height; ++r, src += row_bytes) {
    std::uint32_t* out = img.row(r);
    if (bpp == 8) {
      for (std::int64_t x = 0; x < w; ++x) out[x] = pal[src[x]];
    } else if (bpp == 4) {
      std::int64_t x = 0;
      for (const unsigned char* s = src; x + 1 < w; ++s, x += 2) {
        out[x] = pal[*s >> 4];
        out[x + 1] = pal[*s & 15];
      }
      if (x < w) out[x] = pal[src[x / 2] >> 4];
    } else {
      for (std::int64_t x = 0; x < w; ++x) out[x] = pal[(src[x >> 3] >> (7 - (x & 7))) & 1];
    }
  }
}

void decode_16(const Image& img, const unsigned char* src, std::size_t row_bytes, const Layout& l) {
  Channel r(l.masks[0]), g(l.masks[1]), b(l.masks[2]);
  std::vector<std::uint32_t> lut(65536);
  for (std::uint32_t px = 0; px < 65536; ++px) lut[px] = kBlack | r.get(px) << 16 | g.get(px) << 8 | b.get(px);
  for (std::int64_t y = 0; y < img.height; ++y, src += row_bytes) {
    std::uint32_t* out = img.row(y);
    for (std::int64_t x = 0; x < img.width; ++x) out[x] = lut[u16(src + 2 * x)];
  }
}

void decode_24(const Image& img, const unsigned char* src, std::size_t row_bytes) {
  for (std::int64_t y = 0; y < img.height; ++y, src += row_bytes) {
    std::uint32_t* out = img.row(y);
    const unsigned char* s = src;
    for (std::int64_t x = 0; x < img.width; ++x, s += 3)
      out[x] = kBlack | std::uint32_t{s[2]} << 16 | std::uint32_t{s[1]} << 8 | s[0];
  }
}

void decode_32(const Image& img, const unsigned char* src, std::size_t row_bytes, const Layout& l) {
  Channel r(l.masks[0]), g(l.masks[1]), b(l.masks[2]);
  const bool plain = l.masks == std::array<std::uint32_t, 3>{0xFF0000, 0xFF00, 0xFF};
  const bool bytes = r.is_byte() && g.is_byte() && b.is_byte();
  for (std::int64_t y = 0; y < img.height; ++y, src += row_bytes) {
    std::uint32_t* out = img.row(y);
    if (plain) {
      std::memcpy(out, src, static_cast<std::size_t>(img.width) * 4);
      for (std::int64_t x = 0; x < img.width; ++x) out[x] |= kBlack;
    } else if (bytes) {
      for (std::int64_t x = 0; x < img.width; ++x) {
        std::uint32_t px = u32(src + 4 * x);
        out[x] = kBlack | ((px >> r.shift) & 0xFF) << 16 | ((px >> g.shift) & 0xFF) << 8 | ((px >> b.shift) & 0xFF);
      }
    } else {
      for (std::int64_t x = 0; x < img.width; ++x) {
        std::uint32_t px = u32(src + 4 * x);
        out[x] = kBlack | r.get(px) << 16 | g.get(px) << 8 | b.get(px);
      }
    }
  }
}

// Run-length data, bottom-up rows. Pixels outside the picture are dropped; pixels the data never
// set stay black; data that end early end the picture.
void decode_rle(const Image& img, const unsigned char* p, const unsigned char* end, bool four,
                const std::array<std::uint32_t, 256>& pal) {
  std::int64_t x = 0, y = 0;
  auto put = [&](std::uint32_t color) {
    if (x < img.width) img.row(y)[x] = color;
    ++x;
  };
  while (end - p >= 2 && y < img.height) {
    unsigned count = p[0], value = p[1];
    p += 2;
    if (count > 0) {
      for (unsigned i = 0; i < count; ++i) put(four ? pal[i & 1 ? value & 15 : value >> 4] : pal[value]);
      continue;
    }
    if (value == 0) {
      x = 0;
      ++y;
    } else if (value == 1) {
      return;
    } else if (value == 2) {
      if (end - p < 2) return;
      x += p[0];
      y += p[1];
      p += 2;
    } else {
      std::size_t bytes = four ? (value + 1) / 2 : value;
      std::size_t padded = (bytes + 1) & ~std::size_t{1};
      if (static_cast<std::size_t>(end - p) < bytes) return;
      for (unsigned i = 0; i < value; ++i) put(four ? pal[i & 1 ? p[i / 2] & 15 : p[i / 2] >> 4] : pal[p[i]]);
      p += std::min(padded, static_cast<std::size_t>(end - p));
    }
  }
}

}  // namespace

Pixels decode_bmp(const unsigned char* data, std::size_t size, std::uint64_t max_pixels) {
  if (size < kFileHeader) cut_short();
  if (data[0] != 'B' || data[1] != 'M') invalid();
  const std::uint32_t off_bits = u32(data + 10);
  if (size < kFileHeader + 4) cut_short();
  const std::uint32_t header_size = u32(data + kFileHeader);
  const bool core = header_size == 12;
  if (!core && header_size != 40 && header_size != 52 && header_size != 56 && header_size != 108 && header_size != 124)
    invalid();
  if (size < kFileHeader + header_size) cut_short();
  const unsigned char* h = data + kFileHeader;

  Layout l;
  std::uint32_t colors_used = 0;
  int planes;
  if (core) {
    l.width = u16(h + 4);
    l.height = u16(h + 6);
    planes = u16(h + 8);
    l.bpp = u16(h + 10);
    if (l.bpp != 1 && l.bpp != 4 && l.bpp != 8 && l.bpp != 24) invalid();
  } else {
    l.width = static_cast<std::int32_t>(u32(h + 4));
    l.height = static_cast<std::int32_t>(u32(h + 8));
    planes = u16(h + 12);
    l.bpp = u16(h + 14);
    l.compression = u32(h + 16);
    l.size_image = u32(h + 20);
    colors_used = u32(h + 32);
  }
  if (planes != 1 || l.width <= 0 || l.height == 0) invalid();
  const bool top_down = l.height < 0;
  const std::int64_t height = top_down ? -l.height : l.height;
  switch (l.compression) {
    case kRgb:
      if (l.bpp != 1 && l.bpp != 4 && l.bpp != 8 && l.bpp != 16 && l.bpp != 24 && l.bpp != 32) invalid();
      break;
    case kRle8:
    case kRle4:
      if (l.bpp != (l.compression == kRle8 ? 8 : 4) || top_down) invalid();
      break;
    case kBitfields:
      if (l.bpp != 16 && l.bpp != 32) invalid();
      break;
    default:
      invalid();
  }

  std::size_t at = kFileHeader + header_size;
  if (l.compression == kBitfields) {
    const unsigned char* m = h + 40;
    if (header_size == 40) {
      if (size < at + 12) cut_short();
      m = data + at;
      at += 12;
    }
    const std::uint32_t bits = l.bpp == 16 ? 0xFFFFu : 0xFFFFFFFFu;
    for (int i = 0; i < 3; ++i) {
      l.masks[i] = u32(m + 4 * i) & bits;
      if (l.masks[i] == 0) invalid();
    }
  } else if (l.bpp == 16) {
    l.masks = {0x7C00, 0x03E0, 0x001F};
  } else if (l.bpp == 32) {
    l.masks = {0xFF0000, 0xFF00, 0xFF};
  }

  // Indices without a palette entry show black.
  std::array<std::uint32_t, 256> pal;
  pal.fill(kBlack);
  const std::size_t palette_at = at;
  if (l.bpp <= 8) {
    const std::size_t max_entries = std::size_t{1} << l.bpp;
    const std::size_t entries = colors_used == 0 ? max_entries : std::min<std::size_t>(colors_used, max_entries);
    const std::size_t entry = core ? 3 : 4;
    if ((size - at) / entry < entries) cut_short();
    for (std::size_t i = 0; i < entries; ++i, at += entry)
      pal[i] = kBlack | std::uint32_t{data[at + 2]} << 16 | std::uint32_t{data[at + 1]} << 8 | data[at];
  }

  // A zero offset means "right after the palette"; an offset into the headers is no bitmap.
  std::size_t pixels_at = off_bits == 0 ? at : off_bits;
  if (pixels_at < palette_at) invalid();
  if (pixels_at > size) cut_short();
  const std::size_t available = size - pixels_at;
  const bool rle = l.compression == kRle8 || l.compression == kRle4;
  const std::uint64_t row_bytes = (static_cast<std::uint64_t>(l.width) * l.bpp + 31) / 32 * 4;
  std::size_t data_size;
  if (rle) {
    data_size = l.size_image == 0 ? available : l.size_image;
    if (data_size > available) cut_short();
  } else {
    if (available / row_bytes < static_cast<std::uint64_t>(height)) cut_short();
    data_size = static_cast<std::size_t>(row_bytes * height);
  }
  const std::uint64_t count = static_cast<std::uint64_t>(l.width) * static_cast<std::uint64_t>(height);
  if (count > max_pixels) invalid();

  Pixels out;
  out.width = static_cast<int>(l.width);
  out.height = static_cast<int>(height);
  out.data = make_block<std::uint32_t>(count);
  Image img{out.data.get(), l.width, height, top_down};
  const unsigned char* src = data + pixels_at;
  if (rle) {
    std::fill_n(out.data.get(), count, kBlack);
    decode_rle(img, src, src + data_size, l.compression == kRle4, pal);
  } else if (l.bpp <= 8) {
    decode_indexed(img, src, row_bytes, l.bpp, pal);
  } else if (l.bpp == 16) {
    decode_16(img, src, row_bytes, l);
  } else if (l.bpp == 24) {
    decode_24(img, src, row_bytes);
  } else {
    decode_32(img, src, row_bytes, l);
  }
  return out;
}

}  // namespace picture
