// Reading a file whose name other users may have a hand in: links followed only as the
// kernel follows them in sticky shared folders, regular files only, of a bounded size,
// read line by line.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace platform {

// Failures are told by std::error_code: the errno of the call that failed
// (std::generic_category), or for causes that are no call's errno:
//   std::errc::operation_not_permitted         a link or a file that is not to be trusted (EPERM)
//   std::errc::too_many_symbolic_link_levels   more than 40 links, or a loop of links (ELOOP)
//   std::errc::is_a_directory                  a folder where a file was asked for (EISDIR)
//   std::errc::operation_not_supported         a FIFO, a socket or a device (EOPNOTSUPP)
//   std::errc::file_too_large                  more bytes than the limit (EFBIG)
//   std::errc::resource_unavailable_try_again  the file changed while it was read (EAGAIN)

// The folder of a file system name: "." for a bare name, "/" for a name in the root.
std::string folder_of(const std::string& path);

// The file behind path: links are followed, each only when the kernel would follow it in
// a sticky world-writable folder (the link is the user's, or its folder's owner's), so a
// link another user planted can neither feed us values nor aim a save at a file of
// theirs. A name that does not exist, or is no link, is its own target. Empty, with
// error set, for a link not to be trusted or a loop of links.
std::string trusted_target(std::string path, std::error_code& error);

// Opens the regular file at path (no link is followed) for reading, when it has at most
// max_size bytes; fd and st are its descriptor and status. Never blocks on a pipe or a
// device: anything but a regular file is refused before it is opened. In a sticky
// world-writable folder, a file that belongs to neither the user nor the folder's owner is
// refused (EPERM), as the kernel's protected-regular rule would refuse to create it. The
// lstat's ENOENT when there is no such file.
std::error_code open_regular(const std::string& path, std::uint64_t max_size, int& fd, struct stat& st);

// A line of text and its line end: "\r\n", "\n", "\r", or empty for a last line without one.
struct TextLine {
  std::string_view content;
  std::string_view eol;
};

// Cuts text into lines at LF, CR LF and a lone CR. The next CR and LF found are kept until
// passed, so a text with one kind of line end is searched once.
class LineCutter {
 public:
  // whole: text is all there is. Otherwise more may follow, and a line is given only once
  // its line end is seen whole (a CR at the very end may be half of a CR LF).
  explicit LineCutter(std::string_view text = {}, bool whole = true) : text_(text), whole_(whole) {}
  // The next line; false when none is left (when not whole: only an unfinished one).
  bool next(TextLine& line);
  // Where the first byte not given yet stands in text.
  std::size_t position() const { return pos_; }

 private:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
  std::size_t find(char c) const;
  std::string_view text_;
  bool whole_;
  std::size_t pos_ = 0;
  std::size_t cr_ = npos, lf_ = npos;  // the next CR and LF at or after pos_, npos when not looked for
};

// The lines of an open file, read through one buffer and cut by LineCutter. A file that
// turns out larger than max_size (its size may be wrong, as in /proc) is a failure.
class LineReader {
 public:
  // size: what the file is thought to hold, so that a small file takes a small buffer.
  LineReader(int fd, std::uint64_t size, std::uint64_t max_size);

  // The next line and its offset in the file; false at the end or on a failure. The line
  // stays valid until the next call.
  bool next(TextLine& line, std::uint64_t& offset);
  // Why next returned false before the end; empty when it did not.
  const std::error_code& error() const { return error_; }
  // The bytes read so far.
  std::uint64_t size() const { return start_ + size_; }

 private:
  bool fill();

  int fd_;
  std::uint64_t max_size_;
  std::vector<char> buffer_;
  std::uint64_t start_ = 0;  // offset in the file of buffer_[0]
  std::size_t size_ = 0;     // the bytes in buffer_
  LineCutter cutter_{{}, false};
  bool eof_ = false;
  std::error_code error_;
};

}  // namespace platform
