#include "picture/gif.h"

#include <gif_lib.h>

#include <algorithm>
#include <memory>
#include <string>

#include "base/cp932.h"
#include "base/error.h"
#include "picture/limits.h"
#include "picture/rows.h"

namespace picture {

namespace {

[[noreturn]] void fail(const std::string& reason) { throw base::Error(base::sj("GIF ｴﾗｰ: ") + reason); }

[[noreturn]] void fail_code(int code) {
  const char* reason = GifErrorString(code);
  fail(reason ? reason : "error " + std::to_string(code));
}

// giflib's input: the bytes from where the last read ended; fewer at the end of the file.
struct Input {
  Source& file;
  std::uint64_t at = 0;
};

int read_input(GifFileType* gif, GifByteType* into, int wanted) {
  Input& in = *static_cast<Input*>(gif->UserData);
  const std::size_t n = in.file.copy(in.at, into, static_cast<std::size_t>(std::max(wanted, 0)));
  in.at += n;
  return static_cast<int>(n);
}

struct Closer {
  void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
};

// giflib's own state: its LZW tables and block buffer, a fixed size.
constexpr std::uint64_t kGiflibState = 32 << 10;

// The rows of an interlaced frame come in four passes: where each begins and its step.
constexpr int kPassStart[] = {0, 4, 2, 1};
constexpr int kPassStep[] = {8, 8, 4, 2};

}  // namespace

Pixels decode_gif(Source& file, std::uint64_t max_pixels, Fit fit) {
  Input input{file};
  int error = 0;
  const std::unique_ptr<GifFileType, Closer> owner(DGifOpen(&input, read_input, &error));
  GifFileType* gif = owner.get();
  if (!gif) fail_code(error);
  const auto check = [gif](int ret) {
    if (ret == GIF_ERROR) fail_code(gif->Error);
  };

  // Up to the first image: its transparent index is in the graphics control block before it.
  int transparent = NO_TRANSPARENT_COLOR;
  for (GifRecordType type = UNDEFINED_RECORD_TYPE; type != IMAGE_DESC_RECORD_TYPE;) {
    check(DGifGetRecordType(gif, &type));
    if (type == TERMINATE_RECORD_TYPE) fail_code(D_GIF_ERR_NO_IMAG_DSCR);
    if (type != EXTENSION_RECORD_TYPE) continue;
    int code = 0;
    GifByteType* block = nullptr;
    check(DGifGetExtension(gif, &code, &block));
    GraphicsControlBlock gcb;
    if (code == GRAPHICS_EXT_FUNC_CODE && block && DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK)
      transparent = gcb.TransparentColor;
    while (block) check(DGifGetExtensionNext(gif, &block));
  }
  check(DGifGetImageDesc(gif));
  const GifImageDesc& frame = gif->Image;
  const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
  if (!map) fail_code(D_GIF_ERR_NO_COLOR_MAP);

  // A screen side of 0 takes the frame's extent; the frame is clipped to the screen.
  const std::uint64_t left = frame.Left, top = frame.Top, fw = frame.Width, fh = frame.Height;
  const std::uint64_t width = gif->SWidth ? gif->SWidth : left + fw;
  const std::uint64_t height = gif->SHeight ? gif->SHeight : top + fh;
  const std::uint64_t shown_left = std::min(left, width), shown_w = std::min(left + fw, width) - shown_left;
  const std::uint64_t shown_top = std::min(top, height), shown_h = std::min(top + fh, height) - shown_top;
  const bool shows = shown_w > 0 && shown_h > 0;
  // Every row of the frame is decoded up to the last shown one, wherever it lies.
  if (fw * fh > max_pixels) refuse_size("GIF", fw, fh);
  // The shown rows of a frame that is interlaced, or that has screen rows above it, are decoded
  // before any row is put: broken data fails before the black rows are worked through.
  const bool held = shows && (frame.Interlace || shown_top > 0);
  const std::uint64_t own = kGiflibState + fw + (held ? fw * shown_h : 0);
  RowSink sink;
  sink.start("GIF", width, height, 1, max_pixels, fit, own);

  std::uint32_t colours[256];
  std::fill_n(colours, 256, kOpaqueBlack);
  for (int i = 0; i < std::min(map->ColorCount, 256); ++i)
    colours[i] = over_black(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue, 255);
  if (transparent >= 0 && transparent < 256) colours[transparent] = over_black(0, 0, 0, 0);

  const auto put_black = [&sink] {
    std::fill_n(sink.row(), sink.width(), kOpaqueBlack);
    sink.put();
  };
  const auto put_frame_row = [&](const GifPixelType* indexes) {
    std::uint32_t* row = sink.row();
    std::fill_n(row, shown_left, kOpaqueBlack);
    for (std::uint64_t x = 0; x < shown_w; ++x) row[shown_left + x] = colours[indexes[x]];
    std::fill(row + shown_left + shown_w, row + width, kOpaqueBlack);
    sink.put();
  };

  const Block<GifPixelType> line = make_block<GifPixelType>(std::max<std::uint64_t>(fw, 1));
  const auto read = [&](GifPixelType* into) { check(DGifGetLine(gif, into, static_cast<int>(fw))); };
  Block<GifPixelType> rows;
  if (held) {
    rows = make_block<GifPixelType>(fw * shown_h);
    if (frame.Interlace) {
      // The data ends with the last pass: its rows below the screen are never decoded.
      const int last_pass = shown_h > 1 ? 3 : 0;
      for (int pass = 0; pass <= last_pass; ++pass)
        for (std::uint64_t y = kPassStart[pass]; y < (pass == last_pass ? shown_h : fh); y += kPassStep[pass])
          read(y < shown_h ? rows.get() + y * fw : line.get());
    } else {
      for (std::uint64_t y = 0; y < shown_h; ++y) read(rows.get() + y * fw);
    }
  }

  for (std::uint64_t y = 0; y < shown_top; ++y) put_black();
  for (std::uint64_t y = 0; y < shown_h; ++y) {
    if (held) {
      put_frame_row(rows.get() + y * fw);
    } else if (shows) {
      read(line.get());
      put_frame_row(line.get());
    } else {
      put_black();
    }
  }
  for (std::uint64_t y = shown_top + shown_h; y < height; ++y) put_black();
  return sink.finish();
}

}  // namespace picture
