#include "picture/tiff.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "base/cp932.h"
#include "base/error.h"
#include "picture/exif.h"
#include "picture/limits.h"
#include "picture/rows.h"

namespace picture {

namespace {

constexpr const char* kName = "TIFF";

[[noreturn]] void fail(const std::string& reason) { throw base::Error(base::sj("TIFF ｴﾗｰ: ") + reason); }

// What libtiff reads, through the procedures below, and what it said.
struct Reading {
  Source& source;
  toff_t at = 0;
  std::string reason;    // libtiff's last error
  std::string colormap;  // its last warning about the colour map
};

Reading& reading(thandle_t handle) { return *static_cast<Reading*>(handle); }

tmsize_t read_file(thandle_t handle, void* into, tmsize_t wanted) {
  Reading& f = reading(handle);
  const std::size_t n =
      f.source.copy(f.at, static_cast<unsigned char*>(into), static_cast<std::size_t>(std::max<tmsize_t>(wanted, 0)));
  f.at += n;
  return static_cast<tmsize_t>(n);
}

tmsize_t write_nothing(thandle_t, void*, tmsize_t) { return -1; }

toff_t seek_file(thandle_t handle, toff_t offset, int whence) {
  Reading& f = reading(handle);
  const toff_t base = whence == SEEK_CUR ? f.at : whence == SEEK_END ? f.source.size() : 0;
  if (offset > ~toff_t{0} - base) return ~toff_t{0};
  f.at = base + offset;
  return f.at;
}

int close_nothing(thandle_t) { return 0; }

toff_t file_size(thandle_t handle) { return reading(handle).source.size(); }

int keep_error(TIFF*, void* handle, const char*, const char* format, va_list args) {
  char text[256];
  std::vsnprintf(text, sizeof text, format, args);
  reading(handle).reason = text;
  return 1;  // and nothing on stderr
}

// Warnings are mostly harmless, but one about the colour map is why a palette picture is refused.
int keep_colormap_warning(TIFF*, void* handle, const char*, const char* format, va_list args) {
  char text[256];
  std::vsnprintf(text, sizeof text, format, args);
  if (std::strstr(text, "\"ColorMap\"")) reading(handle).colormap = text;
  return 1;
}

struct OptionsFree {
  void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};
struct TiffClose {
  void operator()(TIFF* tif) const { TIFFClose(tif); }
};

// Codecs that decode a strip or tile as it is read; the others hold a decoded copy of their own,
// up to twice its size (PixarLog's 16-bit samples).
bool streams(std::uint16_t compression) {
  switch (compression) {
    case COMPRESSION_NONE:
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4:
    case COMPRESSION_CCITTRLEW:
    case COMPRESSION_LZW:
    case COMPRESSION_PACKBITS:
    case COMPRESSION_DEFLATE:
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_JPEG:
    case COMPRESSION_LZMA:
    case COMPRESSION_ZSTD:
      return true;
    default:
      return false;
  }
}

// libtiff reads a whole strip or tile as stored into a buffer of its own, at most the largest
// one's size; a byte count far above the decoded size (past 1 MiB, over ten times it and 4 KiB) it
// cuts to that much first.
std::uint64_t largest_stored(TIFF* tif, std::uint64_t decoded) {
  const std::uint32_t count = TIFFIsTiled(tif) ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  std::uint64_t largest = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint64_t bytes = TIFFGetStrileByteCount(tif, i);
    if (bytes > (1 << 20) && (bytes - 4096) / 10 > decoded) bytes = decoded * 10 + 4096;
    largest = std::max(largest, bytes);
  }
  return largest;
}

}  // namespace

Pixels decode_tiff(Source& file, std::uint64_t max_pixels, Fit fit) {
  Reading in{file, 0, {}, {}};
  const std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
  if (!options) throw std::bad_alloc();
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), keep_error, &in);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), keep_colormap_warning, &in);
  // No single buffer of libtiff's may take more than the system has, whatever the file declares.
  if (const std::optional<std::uint64_t> available = available_memory())
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(std::min<std::uint64_t>(
                                                           std::max<std::uint64_t>(*available, 1), INT64_MAX)));
  // Nothing mapped ("m"): libtiff reads what it needs into buffers of its own.
  const std::unique_ptr<TIFF, TiffClose> owner(TIFFClientOpenExt("TIFF", "rm", &in, read_file, write_nothing, seek_file,
                                                                 close_nothing, file_size, nullptr, nullptr,
                                                                 options.get()));
  TIFF* tif = owner.get();
  const auto library_failed = [&in] {
    fail(in.reason.empty() ? "the file cannot be read" : base::bytes_to_cp932(in.reason));
  };
  if (!tif) library_failed();
  std::uint16_t* colormap[3] = {};
  // libtiff quietly reads a palette picture of 8 bits or more whose colour map it dropped as grey
  // or RGB: the Photometric tag as stored tells it.
  const std::optional<TiffTag> photometric = tiff_first_directory_tag(file, TIFFTAG_PHOTOMETRIC);
  if (photometric && photometric->value == PHOTOMETRIC_PALETTE &&
      !TIFFGetField(tif, TIFFTAG_COLORMAP, &colormap[0], &colormap[1], &colormap[2]))
    fail(base::bytes_to_cp932(in.colormap.empty() ? "TIFF directory is missing required \"Colormap\" field"
                                                  : in.colormap));

  std::uint32_t width = 0, height = 0;
  std::uint16_t orientation = ORIENTATION_TOPLEFT, compression = COMPRESSION_NONE;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  if (orientation < ORIENTATION_TOPLEFT || orientation > ORIENTATION_LEFTBOT) orientation = ORIENTATION_TOPLEFT;
  if (!within_size_limits(width, height, max_pixels)) refuse_size(kName, width, height);

  // The RGBA interface's tables are small whatever the file says. It begins before the sizes
  // are taken: it may have JPEG's YCbCr decoded as RGB, which changes the strip size.
  char message[1024] = "";
  TIFFRGBAImage image{};
  if (!TIFFRGBAImageOK(tif, message) || !TIFFRGBAImageBegin(&image, tif, 1, message)) {
    if (!message[0]) library_failed();
    fail(base::bytes_to_cp932(message));
  }
  const std::unique_ptr<TIFFRGBAImage, decltype(&TIFFRGBAImageEnd)> ending(&image, &TIFFRGBAImageEnd);

  // Contiguous strips are read a row at a time: libtiff decodes each strip as its rows are asked
  // for, and the RGBA interface's own conversion turns each row into RGBA. Tiles, separate
  // planes and subsampled YCbCr are read a strip, or a row of tiles, at a time, whole.
  const bool by_rows = !TIFFIsTiled(tif) && image.isContig && image.photometric != PHOTOMETRIC_YCBCR &&
                       compression != COMPRESSION_OJPEG && compression != COMPRESSION_SGILOG &&
                       compression != COMPRESSION_SGILOG24;
  std::uint32_t band = 1;
  std::uint64_t unit = 0;  // a strip or tile of one plane
  if (TIFFIsTiled(tif)) {
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &band);
    unit = TIFFTileSize64(tif);
  } else {
    if (!by_rows) TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &band);
    unit = TIFFStripSize64(tif);
  }
  if (band == 0 || band > height) band = height;
  const std::uint64_t scanline = TIFFScanlineSize64(tif);
  if (unit == 0 || scanline == 0) library_failed();  // its size overflows
  // No memory holds more than 2^48 bytes.
  const std::uint64_t stored = std::min(largest_stored(tif, unit), std::uint64_t{1} << 48);
  unit = std::min(unit, std::uint64_t{1} << 48);
  // libtiff's buffers: the stored strip or tile it reads; a row, or a strip or tile of each plane
  // decoded (separate ones share one of four); a codec's own decoded copy; those rows as RGBA.
  const std::uint64_t buffer = by_rows ? scanline : image.isContig ? unit : 4 * unit;
  const std::uint64_t own = stored + buffer + (streams(compression) ? 0 : 2 * unit) + std::uint64_t{width} * band * 4;
  RowSink sink;
  sink.start(kName, width, height, orientation, max_pixels, fit, own);
  // Read as the Photometric tag is: a few bytes of the directories, none of the picture's data.
  const std::optional<DateTaken> taken = tiff_date_taken(file);
  const auto finish = [&] {
    Pixels pixels = sink.finish();
    pixels.taken = taken;
    return pixels;
  };

  // The RGBA interface multiplies colour by alpha, except for 8-bit grey with its alpha beside it.
  const bool straight_alpha =
      image.alpha == EXTRASAMPLE_UNASSALPHA && image.isContig &&
      (image.photometric == PHOTOMETRIC_MINISBLACK || image.photometric == PHOTOMETRIC_MINISWHITE);
  const auto put = [&](const std::uint32_t* from) {
    std::uint32_t* row = sink.row();
    if (straight_alpha) {
      for (std::uint32_t x = 0; x < width; ++x) {
        const std::uint32_t p = from[x];
        row[x] = over_black(p & 0xFF, p >> 8 & 0xFF, p >> 16 & 0xFF, p >> 24);
      }
    } else {
      // Already over black: ABGR to 0xFFRRGGBB.
      for (std::uint32_t x = 0; x < width; ++x) {
        const std::uint32_t p = from[x];
        row[x] = kOpaqueBlack | (p & 0xFF) << 16 | (p & 0xFF00) | (p >> 16 & 0xFF);
      }
    }
    sink.put();
  };

  const Block<std::uint32_t> rgba = make_block<std::uint32_t>(std::size_t{width} * band);
  if (by_rows) {
    const Block<unsigned char> stored = make_block<unsigned char>(scanline);
    for (std::uint32_t y = 0; y < height; ++y) {
      if (TIFFReadScanline(tif, stored.get(), y, 0) < 0) library_failed();
      image.put.contig(&image, rgba.get(), 0, y, width, 1, 0, 0, stored.get());
      put(rgba.get());
    }
    return finish();
  }
  // Rows as stored, top first: the orientation is the sink's to apply, once.
  image.req_orientation = image.orientation;
  for (std::uint32_t y = 0; y < height; y += band) {
    const std::uint32_t rows = std::min(band, height - y);
    image.row_offset = static_cast<int>(y);
    image.col_offset = 0;
    if (!TIFFRGBAImageGet(&image, rgba.get(), width, rows)) library_failed();
    for (std::uint32_t r = 0; r < rows; ++r) put(rgba.get() + std::size_t{r} * width);
  }
  return finish();
}

}  // namespace picture
