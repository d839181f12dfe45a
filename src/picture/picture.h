// A picture file decoded into the screen's pixel format, the front door of the decoders: the
// format table (formats.h) chooses the decoder, by the file's extension or, with any_format, by its
// first bytes. A JPEG is read whole and its header parsed at load, its data decoded at the first
// draw; every other format is decoded at load, a WebP from the whole file, the others from the
// file a window or a library's read at a time. A file read whole has its size counted as memory
// (limits.h) before it is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "picture/block.h"
#include "picture/limits.h"
#include "picture/pixels.h"

namespace picture {

struct FormatEntry;

// A picture file opened for reading: only a regular file counts, and a name that cannot be
// opened raises "ﾌｧｲﾙ %s は開けません".
class PictureFile {
 public:
  explicit PictureFile(const std::string& path_cp932);
  // Takes over a descriptor opened elsewhere (a decoder process is handed its file).
  static PictureFile adopt(int fd);
  ~PictureFile();
  PictureFile(PictureFile&& other) noexcept;
  PictureFile(const PictureFile&) = delete;
  PictureFile& operator=(const PictureFile&) = delete;
  PictureFile& operator=(PictureFile&&) = delete;
  int fd() const { return fd_; }
  std::uint64_t size() const { return size_; }

 private:
  PictureFile() = default;
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

// A picture file opened with the decoder chosen for it, as Picture::Load chooses. Without
// any_format, by the extension of the path's own name, before the file is opened; raises the
// extension's report. With it, by the file's first bytes (at most kSignatureBytes of formats.h
// are read); a content no decoder knows raises "ﾌｧｲﾙ %s の内容は処理できる画像形式ではありません".
struct ChosenPicture {
  PictureFile file;
  const FormatEntry& format;
};
ChosenPicture open_picture(const std::string& path_cp932, bool any_format);

// A picture file's bytes.
struct Bytes {
  Block<unsigned char> data;
  std::size_t size = 0;
};

class Picture {
 public:
  // Chooses the decoder by the extension of the file's own name (jpg and jpeg, bmp; any case:
  // those of formats.h that reach Reach::Named), before the file is opened. A BMP file is decoded
  // in full here, read a window of rows at a time; a JPEG file is read whole and only its header
  // parsed. A picture beyond the limits of limits.h is refused with their texts, in the name of
  // its decoder ("BMP ｴﾗｰ: 画像が大きすぎます (40000 × 20)"), as is a file read whole that does not
  // fit in memory. Raises base::Error with the failure texts of the picture load. With a bound,
  // the picture is shrunk to shown_size while it decodes: Width(), Height() and the pixels are
  // that size, and no full-size picture is held (except a run-length BMP's, which is decoded
  // whole first).
  //
  // With any_format, the decoder is chosen by the file's first bytes instead (sniff), so a PNG
  // named ".jpg" shows; a file no decoder knows raises the extension's report. Formats other than
  // JPEG are decoded here; only WebP is read whole as JPEG is.
  static std::unique_ptr<Picture> Load(const std::string& path_cp932, std::uint64_t max_pixels = kMaxPixels,
                                       Fit fit = {}, bool any_format = false);

  // Decodes an open file with the decoder chosen for it, as Load does after its choice.
  static std::unique_ptr<Picture> Open(const PictureFile& file, const FormatEntry& format,
                                       std::uint64_t max_pixels = kMaxPixels, Fit fit = {});

  // The same from bytes in memory; ext is the extension without its dot.
  static std::unique_ptr<Picture> FromBytes(std::string_view bytes, std::string_view ext,
                                            std::uint64_t max_pixels = kMaxPixels, Fit fit = {},
                                            bool any_format = false);

  ~Picture();
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  bool IsJpeg() const { return jpeg_file_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Decoded() const { return pixels_.data != nullptr; }
  bool Failed() const { return failure_.has_value(); }
  // The day the photo was taken, from the EXIF block its decoder read with its header (exif.h):
  // JPEG, PNG, WebP, TIFF, HEIC and AVIF; none when the file gives none.
  std::optional<picture::DateTaken> DateTaken() const { return taken_; }

  // JPEG: decodes at the first call, with a Starting report, Running reports at most every
  // 500 ms while the percentage moves, and an Ending report (100, or 0 after a failure); the
  // file's bytes are released afterwards. A failed decoding raises "JPEG ｴﾗｰ #n" and is never
  // retried: later calls raise the same error again without reports. An exception from the
  // progress callback or the clock (read at every step) abandons the decoding and passes through
  // after the Ending report (0); the picture stays undecoded. Other formats: decoded at load, no
  // reports.
  const Pixels& Decode(const Progress& progress, const Clock& clock = {});

 private:
  Picture() = default;
  static std::unique_ptr<Picture> FromJpeg(Bytes bytes, std::uint64_t max_pixels, Fit fit);
  static std::unique_ptr<Picture> FromPixels(Pixels pixels);

  bool jpeg_file_ = false;
  int width_ = 0, height_ = 0;
  std::uint64_t max_pixels_ = kMaxPixels;
  Fit fit_;
  Bytes jpeg_;  // until decoded
  Pixels pixels_;
  std::optional<picture::DateTaken> taken_;
  std::optional<base::Error> failure_;
};

}  // namespace picture
