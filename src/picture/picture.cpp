/*
 * Turns a path, an open file or bytes in memory into a picture, putting off the costly part for
 * JPEG. The extension or the first bytes pick a table entry; its decoder then gets a windowed
 * source or the whole file, and the pixels go straight into the picture. An entry with neither
 * decoder is taken as JPEG: its header gives the size at once, its bytes are kept, and Decode
 * turns them into pixels or a remembered error, dropping them either way.
 */
#include "picture/picture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "base/cp932.h"
#include "picture/formats.h"
#include "picture/jpeg.h"
#include "picture/source.h"

namespace picture {

namespace {

// The text after the last "." of the file's own name; a "." in a folder name does not count.
std::string_view extension(std::string_view path) {
  const std::size_t dot = base::extension_start(path);
  return dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
}

[[noreturn]] void unknown_format(std::string_view ext) {
  throw base::Error(base::fill(base::sj("拡張子 .%s の画像形式は処理できません"), ext));
}

// The decoder for the extension; raises for an extension without one.
const FormatEntry& format_for(std::string_view ext) {
  const FormatEntry* format = format_named(ext, Reach::Named);
  if (!format) unknown_format(ext);
  return *format;
}

[[noreturn]] void cannot_open(const std::string& path) {
  throw base::Error(base::fill(base::sj("ﾌｧｲﾙ %s は開けません"), path));
}

// A file read whole is held as it is: its size counts as memory before anything is allocated.
Block<unsigned char> hold_whole_file(const FormatEntry& format, std::uint64_t size) {
  if (!fits_in_memory(size)) refuse_memory(format.name);
  // At least one byte is asked for, so that a null block means a failed allocation even when the
  // file is empty.
  Block<unsigned char> block =
      try_make_block<unsigned char>(static_cast<std::size_t>(std::max<std::uint64_t>(size, 1)));
  if (!block) refuse_memory(format.name);
  return block;
}

Bytes read_whole_file(const FormatEntry& format, int fd, std::uint64_t file_size) {
  Bytes bytes;
  const std::size_t size = static_cast<std::size_t>(file_size);
  bytes.data = hold_whole_file(format, file_size);
  while (bytes.size < size) {
    // Each read names its own offset, so the descriptor's position neither matters nor moves, and
    // takes at most 1 GiB: a 2.5 GiB file needs three reads or more.
    ssize_t n = ::pread(fd, bytes.data.get() + bytes.size, std::min<std::size_t>(size - bytes.size, 1 << 30),
                      static_cast<off_t>(bytes.size));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw base::Error(base::sj("ｽﾄﾘｰﾑからの読み込みｴﾗｰ"));
    if (n == 0) break;  // the file shrank meanwhile: what was read is the file
    bytes.size += static_cast<std::size_t>(n);
  }
  return bytes;
}

}  // namespace

PictureFile::PictureFile(const std::string& path_cp932) {
  // Only regular files count: a folder or a pipe with a picture's name cannot be opened (and a
  // pipe must not hang the open, hence O_NONBLOCK).
  std::optional<std::string> name = base::cp932_to_bytes(path_cp932);
  // A NUL inside the name would end it early for open, which could then open a different file.
  if (!name || name->find('\0') != std::string::npos) cannot_open(path_cp932);
  fd_ = ::open(name->c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  struct stat st;
  if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    // A constructor that throws gets no destructor call, so the descriptor is closed here.
    if (fd_ >= 0) ::close(fd_);
    cannot_open(path_cp932);
  }
  size_ = static_cast<std::uint64_t>(st.st_size);
}

// The result owns fd and closes it. When fstat fails or the descriptor is not a regular file, the
// size stays 0 and nothing is raised.
PictureFile PictureFile::adopt(int fd) {
  PictureFile file;
  file.fd_ = fd;
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) file.size_ = static_cast<std::uint64_t>(st.st_size);
  return file;
}

PictureFile::~PictureFile() {
  if (fd_ >= 0) ::close(fd_);
}

// The source is left with -1, so the descriptor is closed once, by the new owner.
PictureFile::PictureFile(PictureFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_) {}

ChosenPicture open_picture(const std::string& path_cp932, bool any_format) {
  if (!any_format) {
    const FormatEntry& named = format_for(extension(path_cp932));  // before the file is opened
    return {PictureFile(path_cp932), named};
  }
  PictureFile file(path_cp932);
  unsigned char head[kSignatureBytes];
  ssize_t n = 0;
  do {
    n = ::pread(file.fd(), head, sizeof head, 0);
  } while (n < 0 && errno == EINTR);
  // An empty file and a failed read both end as no format, with the same error as unknown content.
  const FormatEntry* format = n > 0 ? sniff(head, static_cast<std::size_t>(n)) : nullptr;
  if (!format) throw base::Error(base::fill(base::sj("ﾌｧｲﾙ %s の内容は処理できる画像形式ではありません"), path_cp932));
  return {std::move(file), *format};
}

Picture::~Picture() = default;

std::unique_ptr<Picture> Picture::Load(const std::string& path_cp932, std::uint64_t max_pixels, Fit fit,
                                       bool any_format) {
  const ChosenPicture chosen = open_picture(path_cp932, any_format);
  return Open(chosen.file, chosen.format, max_pixels, fit);
}

std::unique_ptr<Picture> Picture::Open(const PictureFile& file, const FormatEntry& format, std::uint64_t max_pixels,
                                       Fit fit) {
  if (format.decode_windows) {
    FileSource source(file.fd(), file.size());
    return FromPixels(format.decode_windows(source, max_pixels, fit));
  }
  Bytes bytes = read_whole_file(format, file.fd(), file.size());
  if (format.decode_whole) return FromPixels(format.decode_whole(bytes.data.get(), bytes.size, max_pixels, fit));
  return FromJpeg(std::move(bytes), max_pixels, fit);
}

std::unique_ptr<Picture> Picture::FromBytes(std::string_view bytes, std::string_view ext, std::uint64_t max_pixels,
                                            Fit fit, bool any_format) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const FormatEntry* sniffed = any_format ? sniff(data, std::min(bytes.size(), kSignatureBytes)) : nullptr;
  if (any_format && !sniffed) unknown_format(ext);
  const FormatEntry& format = any_format ? *sniffed : format_for(ext);
  if (format.decode_windows) {
    MemorySource file(bytes);
    return FromPixels(format.decode_windows(file, max_pixels, fit));
  }
  if (format.decode_whole) {
    // Held by the caller, counted as Open counts a file it reads whole.
    if (!fits_in_memory(bytes.size())) refuse_memory(format.name);
    return FromPixels(format.decode_whole(data, bytes.size(), max_pixels, fit));
  }
  // The picture keeps the bytes until Decode, which may come after the caller's view is gone, so
  // it needs its own copy.
  Bytes copy;
  copy.data = hold_whole_file(format, bytes.size());
  std::memcpy(copy.data.get(), bytes.data(), bytes.size());
  copy.size = bytes.size();
  return FromJpeg(std::move(copy), max_pixels, fit);
}

std::unique_ptr<Picture> Picture::FromJpeg(Bytes bytes, std::uint64_t max_pixels, Fit fit) {
  std::unique_ptr<Picture> p(new Picture);
  p->jpeg_file_ = true;
  p->max_pixels_ = max_pixels;
  p->fit_ = fit;
  // Parsed before the bytes move into the picture, since the move empties them; a header error
  // leaves no picture behind.
  const JpegSize size = read_jpeg_header(bytes.data.get(), bytes.size, max_pixels, fit);
  p->width_ = size.shown.width;
  p->height_ = size.shown.height;
  p->taken_ = size.taken;
  p->jpeg_ = std::move(bytes);
  return p;
}

std::unique_ptr<Picture> Picture::FromPixels(Pixels pixels) {
  std::unique_ptr<Picture> p(new Picture);
  p->width_ = pixels.width;
  p->height_ = pixels.height;
  p->taken_ = pixels.taken;
  // With its data set, Decode returns these pixels at once and never reaches the JPEG path.
  p->pixels_ = std::move(pixels);
  return p;
}

const Pixels& Picture::Decode(const Progress& progress, const Clock& clock) {
  // A remembered error comes first: the bytes are gone by then, so decoding again could not work.
  if (failure_) throw *failure_;
  if (pixels_.data) return pixels_;
  try {
    pixels_ = decode_jpeg(jpeg_.data.get(), jpeg_.size, max_pixels_, fit_, progress, clock);
  } catch (const base::Error& e) {
    // Only a base::Error is remembered. Another exception, such as std::bad_alloc, skips this
    // handler and keeps the bytes, so a later call decodes again.
    failure_ = e;
    jpeg_ = {};
    throw;
  }
  jpeg_ = {};
  return pixels_;
}

}  // namespace picture
