#include "picture/bmp.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>
#include <vector>

#include "base/cp932.h"
#include "base/error.h"
#include "picture/limits.h"
#include "picture/resample.h"

static_assert(std::endian::native == std::endian::little, "pixel rows are built as little-endian words");

namespace picture {
namespace {

constexpr std::uint32_t kBlack = 0xFF000000u;
constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3;
constexpr std::size_t kFileHeader = 14;
// Rows are fetched and converted about this many bytes at a time: the window stays in the cache.
constexpr std::size_t kRowWindow = std::size_t{256} << 10;

constexpr const char* kName = "BMP";

[[noreturn]] void invalid() { throw base::Error(base::sj("ﾋﾞｯﾄﾏｯﾌﾟｲﾒｰｼﾞが不正です")); }
[[noreturn]] void cut_short() { throw base::Error(base::sj("ｽﾄﾘｰﾑからの読み込みｴﾗｰ")); }

std::uint16_t u16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t u32(const unsigned char* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

const unsigned char* fetch_or_cut_short(Source& file, std::uint64_t at, std::size_t n) {
  const unsigned char* p = file.fetch(at, n);
  if (!p) cut_short();
  return p;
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

// What the headers say: the picture's shape, its pixel format and palette, where the pixel data lie.
struct Layout {
  std::int64_t width = 0, height = 0;
  bool top_down = false;
  int bpp = 0;
  std::uint32_t compression = kRgb;
  std::array<std::uint32_t, 3> masks{};  // red, green, blue
  std::array<std::uint32_t, 256> palette{};
  std::uint64_t pixels_at = 0;  // file offset of the pixel data
  std::uint64_t data_size = 0;  // bytes of pixel data
  std::uint64_t row_bytes = 0;  // uncompressed rows, padded to 4 bytes
  bool rle() const { return compression == kRle8 || compression == kRle4; }
};

// The file header, the info header, the bit-field masks and the palette, checked against each
// other and against the file's size; nothing of the pixel data is read.
Layout read_layout(Source& file) {
  const std::uint64_t size = file.size();
  const unsigned char* f = fetch_or_cut_short(file, 0, kFileHeader);
  if (f[0] != 'B' || f[1] != 'M') invalid();
  const std::uint32_t off_bits = u32(f + 10);
  const std::uint32_t header_size = u32(fetch_or_cut_short(file, kFileHeader, 4));
  const bool core = header_size == 12;
  if (!core && header_size != 40 && header_size != 52 && header_size != 56 && header_size != 108 && header_size != 124)
    invalid();
  const unsigned char* h = fetch_or_cut_short(file, kFileHeader, header_size);

  Layout l;
  std::uint32_t colors_used = 0, size_image = 0;
  std::int64_t height;
  int planes;
  if (core) {
    l.width = u16(h + 4);
    height = u16(h + 6);
    planes = u16(h + 8);
    l.bpp = u16(h + 10);
    if (l.bpp != 1 && l.bpp != 4 && l.bpp != 8 && l.bpp != 24) invalid();
  } else {
    l.width = static_cast<std::int32_t>(u32(h + 4));
    height = static_cast<std::int32_t>(u32(h + 8));
    planes = u16(h + 12);
    l.bpp = u16(h + 14);
    l.compression = u32(h + 16);
    size_image = u32(h + 20);
    colors_used = u32(h + 32);
  }
  if (planes != 1 || l.width <= 0 || height == 0) invalid();
  l.top_down = height < 0;
  l.height = l.top_down ? -height : height;
  switch (l.compression) {
    case kRgb:
      if (l.bpp != 1 && l.bpp != 4 && l.bpp != 8 && l.bpp != 16 && l.bpp != 24 && l.bpp != 32) invalid();
      break;
    case kRle8:
    case kRle4:
      if (l.bpp != (l.compression == kRle8 ? 8 : 4) || l.top_down) invalid();
      break;
    case kBitfields:
      if (l.bpp != 16 && l.bpp != 32) invalid();
      break;
    default:
      invalid();
  }

  std::uint64_t at = kFileHeader + header_size;
  if (l.compression == kBitfields) {
    const unsigned char* m = h + 40;
    if (header_size == 40) {
      m = fetch_or_cut_short(file, at, 12);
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
  l.palette.fill(kBlack);
  const std::uint64_t palette_at = at;
  if (l.bpp <= 8) {
    const std::size_t max_entries = std::size_t{1} << l.bpp;
    const std::size_t entries = colors_used == 0 ? max_entries : std::min<std::size_t>(colors_used, max_entries);
    const std::size_t entry = core ? 3 : 4;
    const unsigned char* p = fetch_or_cut_short(file, at, entries * entry);
    for (std::size_t i = 0; i < entries; ++i, p += entry)
      l.palette[i] = kBlack | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
    at += entries * entry;
  }

  // A zero offset means "right after the palette"; an offset into the headers is no bitmap.
  l.pixels_at = off_bits == 0 ? at : off_bits;
  if (l.pixels_at < palette_at) invalid();
  if (l.pixels_at > size) cut_short();
  const std::uint64_t available = size - l.pixels_at;
  if (l.rle()) {
    l.data_size = size_image == 0 ? available : size_image;
    if (l.data_size > available) cut_short();
  } else {
    l.row_bytes = (static_cast<std::uint64_t>(l.width) * l.bpp + 31) / 32 * 4;
    if (available / l.row_bytes < static_cast<std::uint64_t>(l.height)) cut_short();
    l.data_size = l.row_bytes * l.height;
  }
  return l;
}

// The pixel work: rows of the file turned into 32-bit pixels.

// Where the converted rows go: each stored row straight to its place in the picture...
struct Image {
  std::uint32_t* pixels;
  std::int64_t width, height;
  bool top_down;
  std::uint32_t* row(std::int64_t stored) const { return pixels + (top_down ? stored : height - 1 - stored) * width; }
  void done(std::int64_t /*stored*/) const {}
};

// Feeds one row to the shrinking; the output rows it completes go to their places in shown.
void shrink_row(Resampler& shrink, const std::uint32_t* row, const Image& shown) {
  shrink.push(row, [&shown](int y, const std::uint32_t* out) {
    std::memcpy(shown.row(y), out, static_cast<std::size_t>(shown.width) * sizeof(std::uint32_t));
  });
}

// ... or through one scratch row into the shrinking, in stored order. The filter is symmetric, so
// the rows of a bottom-up file are shrunk bottom first and their output turned over.
struct ShrunkRows {
  std::uint32_t* scratch;
  Resampler* shrink;
  Image shown;
  std::uint32_t* row(std::int64_t /*stored*/) const { return scratch; }
  void done(std::int64_t /*stored*/) const { shrink_row(*shrink, scratch, shown); }
};

// Four pixels from three little-endian words at a time; the fourth byte of each word is
// overwritten by the opaque alpha.
void convert_24(std::uint32_t* out, const unsigned char* s, std::size_t width) {
  std::size_t x = 0;
  for (; x + 4 <= width; x += 4, s += 12) {
    std::uint32_t a, b, c;
    std::memcpy(&a, s, 4);
    std::memcpy(&b, s + 4, 4);
    std::memcpy(&c, s + 8, 4);
    out[x] = kBlack | a;
    out[x + 1] = kBlack | a >> 24 | b << 8;
    out[x + 2] = kBlack | b >> 16 | c << 16;
    out[x + 3] = kBlack | c >> 8;
  }
  for (; x < width; ++x, s += 3) out[x] = kBlack | std::uint32_t{s[2]} << 16 | std::uint32_t{s[1]} << 8 | s[0];
}

void convert_indexed(std::uint32_t* out, const unsigned char* src, std::size_t w, int bpp,
                     const std::array<std::uint32_t, 256>& pal) {
  if (bpp == 8) {
    for (std::size_t x = 0; x < w; ++x) out[x] = pal[src[x]];
  } else if (bpp == 4) {
    std::size_t x = 0;
    for (const unsigned char* s = src; x + 1 < w; ++s, x += 2) {
      out[x] = pal[*s >> 4];
      out[x + 1] = pal[*s & 15];
    }
    if (x < w) out[x] = pal[src[x / 2] >> 4];
  } else {
    for (std::size_t x = 0; x < w; ++x) out[x] = pal[(src[x >> 3] >> (7 - (x & 7))) & 1];
  }
}

// Calls convert(out_row, file_row) for every stored row, fetching the rows a window at a time.
template <class Rows, class Convert>
void for_each_row(Source& file, const Layout& l, const Rows& img, Convert convert) {
  const std::int64_t per_window = std::max<std::int64_t>(1, static_cast<std::int64_t>(kRowWindow / l.row_bytes));
  for (std::int64_t r = 0; r < l.height;) {
    const std::int64_t n = std::min(per_window, l.height - r);
    const unsigned char* src = fetch_or_cut_short(file, l.pixels_at + r * l.row_bytes, n * l.row_bytes);
    for (std::int64_t end = r + n; r < end; ++r, src += l.row_bytes) {
      convert(img.row(r), src);
      img.done(r);
    }
  }
}

template <class Rows>
void decode_rows(Source& file, const Layout& l, const Rows& img) {
  const std::size_t w = static_cast<std::size_t>(l.width);
  if (l.bpp <= 8) {
    for_each_row(file, l, img,
                 [&](std::uint32_t* out, const unsigned char* s) { convert_indexed(out, s, w, l.bpp, l.palette); });
  } else if (l.bpp == 24) {
    for_each_row(file, l, img, [&](std::uint32_t* out, const unsigned char* s) { convert_24(out, s, w); });
  } else if (l.bpp == 16) {
    const Channel r(l.masks[0]), g(l.masks[1]), b(l.masks[2]);
    std::vector<std::uint32_t> lut(65536);
    for (std::uint32_t px = 0; px < 65536; ++px) lut[px] = kBlack | r.get(px) << 16 | g.get(px) << 8 | b.get(px);
    for_each_row(file, l, img, [&](std::uint32_t* out, const unsigned char* s) {
      for (std::size_t x = 0; x < w; ++x) out[x] = lut[u16(s + 2 * x)];
    });
  } else {
    const Channel r(l.masks[0]), g(l.masks[1]), b(l.masks[2]);
    if (l.masks == std::array<std::uint32_t, 3>{0xFF0000, 0xFF00, 0xFF}) {
      for_each_row(file, l, img, [&](std::uint32_t* out, const unsigned char* s) {
        std::memcpy(out, s, w * 4);
        for (std::size_t x = 0; x < w; ++x) out[x] |= kBlack;
      });
    } else if (r.is_byte() && g.is_byte() && b.is_byte()) {
      for_each_row(file, l, img, [&](std::uint32_t* out, const unsigned char* s) {
        for (std::size_t x = 0; x < w; ++x) {
          const std::uint32_t px = u32(s + 4 * x);
          out[x] = kBlack | ((px >> r.shift) & 0xFF) << 16 | ((px >> g.shift) & 0xFF) << 8 | ((px >> b.shift) & 0xFF);
        }
      });
    } else {
      for_each_row(file, l, img, [&](std::uint32_t* out, const unsigned char* s) {
        for (std::size_t x = 0; x < w; ++x) {
          const std::uint32_t px = u32(s + 4 * x);
          out[x] = kBlack | r.get(px) << 16 | g.get(px) << 8 | b.get(px);
        }
      });
    }
  }
}

// Run-length data, bottom-up rows. Pixels outside the picture are dropped; pixels the data never
// set stay black; data that end early end the picture.
void decode_rle(Source& file, const Layout& l, const Image& img) {
  const bool four = l.compression == kRle4;
  const std::array<std::uint32_t, 256>& pal = l.palette;
  std::uint64_t at = l.pixels_at;
  const std::uint64_t end = l.pixels_at + l.data_size;
  auto take = [&](std::size_t n) {
    const unsigned char* p = fetch_or_cut_short(file, at, n);
    at += n;
    return p;
  };
  std::int64_t x = 0, y = 0;
  auto put = [&](std::uint32_t color) {
    if (x < img.width) img.row(y)[x] = color;
    ++x;
  };
  while (end - at >= 2 && y < img.height) {
    const unsigned char* p = take(2);
    const unsigned count = p[0], value = p[1];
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
      if (end - at < 2) return;
      p = take(2);
      x += p[0];
      y += p[1];
    } else {
      const std::size_t bytes = four ? (value + 1) / 2 : value;
      const std::size_t padded = (bytes + 1) & ~std::size_t{1};
      if (end - at < bytes) return;
      p = take(std::min<std::uint64_t>(padded, end - at));
      for (unsigned i = 0; i < value; ++i) put(four ? pal[i & 1 ? p[i / 2] & 15 : p[i / 2] >> 4] : pal[p[i]]);
    }
  }
}

}  // namespace

Pixels decode_bmp(Source& file, std::uint64_t max_pixels, Fit fit) {
  const Layout l = read_layout(file);
  const auto width_declared = static_cast<std::uint64_t>(l.width),
             height_declared = static_cast<std::uint64_t>(l.height);
  if (!within_size_limits(width_declared, height_declared, max_pixels))
    refuse_size(kName, width_declared, height_declared);
  const int width = static_cast<int>(l.width), height = static_cast<int>(l.height);
  const Size shown = shown_size(width, height, fit);
  const std::size_t count = static_cast<std::size_t>(l.width) * static_cast<std::size_t>(l.height);
  const std::size_t shown_count = static_cast<std::size_t>(shown.width) * static_cast<std::size_t>(shown.height);
  const bool shrunk = shown != Size{width, height};
  std::uint64_t bytes = shown_count * sizeof(std::uint32_t);
  if (shrunk)
    bytes += Resampler::bytes_needed(width, height, shown.width, shown.height) +
             (l.rle() ? count : static_cast<std::size_t>(width)) * sizeof(std::uint32_t);
  if (!fits_in_memory(bytes)) refuse_memory(kName);

  Pixels out;
  out.width = shown.width;
  out.height = shown.height;
  out.data = make_block<std::uint32_t>(shown_count);
  if (!shrunk) {
    const Image img{out.data.get(), l.width, l.height, l.top_down};
    if (l.rle()) {
      std::fill_n(out.data.get(), count, kBlack);
      decode_rle(file, l, img);
    } else {
      decode_rows(file, l, img);
    }
    return out;
  }

  Resampler shrink;
  if (!shrink.start(width, height, shown.width, shown.height)) throw std::bad_alloc();
  if (l.rle()) {
    // Run-length data jump about the picture, so they are decoded whole, then shrunk top first.
    const Block<std::uint32_t> full = make_block<std::uint32_t>(count);
    std::fill_n(full.get(), count, kBlack);
    decode_rle(file, l, Image{full.get(), l.width, l.height, l.top_down});
    const Image to{out.data.get(), shown.width, shown.height, true};
    for (std::int64_t y = 0; y < l.height; ++y) shrink_row(shrink, full.get() + y * l.width, to);
    return out;
  }
  const Block<std::uint32_t> scratch = make_block<std::uint32_t>(static_cast<std::size_t>(width));
  decode_rows(file, l,
              ShrunkRows{scratch.get(), &shrink, Image{out.data.get(), shown.width, shown.height, l.top_down}});
  return out;
}

}  // namespace picture
