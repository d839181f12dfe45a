/*
 * Finds the file behind a path, opens it if it is a regular one, and cuts its bytes into lines.
 * trusted_target follows links at the path's last name; its result goes to open_regular, whose
 * descriptor a LineReader then reads. The reader owns one buffer and a LineCutter walks over it;
 * when the cutter can give no further line, fill moves the unread tail to the front and starts a
 * new cutter. A line is a view into that buffer, so it holds only until the reader's next call.
 */
#include "platform/safe_read.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace platform {

namespace {

std::error_code errno_code() { return {errno, std::generic_category()}; }

}  // namespace

std::string folder_of(const std::string& path) {
  const std::size_t at = path.rfind('/');
  if (at == std::string::npos) return ".";
  return at == 0 ? "/" : path.substr(0, at);
}

// A missing path comes back without an error, so that the caller's open reports it. Only the last
// name is checked here; the kernel resolves links among the folders before it.
std::string trusted_target(std::string path, std::error_code& error) {
  error.clear();
  for (int hops = 0; hops < 40; ++hops) {
    struct stat link {};
    if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
    if (link.st_uid != geteuid()) {
      struct stat folder {};
      if (stat(folder_of(path).c_str(), &folder) != 0) {
        error = errno_code();
        return {};
      }
      if (folder.st_uid != link.st_uid) {
        error = std::make_error_code(std::errc::operation_not_permitted);
        return {};
      }
    }
    std::string to(PATH_MAX, '\0');
    const ssize_t n = readlink(path.c_str(), to.data(), to.size());
    if (n <= 0) {
      error = n < 0 ? errno_code() : std::make_error_code(std::errc::no_such_file_or_directory);
      return {};
    }
    to.resize(static_cast<std::size_t>(n));
    // A relative link counts from its own folder: /a/b pointing to ../c becomes /a/../c.
    path = to.front() == '/' ? to : folder_of(path).append("/").append(to);
  }
  error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
  return {};
}

std::error_code open_regular(const std::string& path, std::uint64_t max_size, int& fd, struct stat& st) {
  if (lstat(path.c_str(), &st) != 0) return errno_code();
  if (S_ISDIR(st.st_mode)) return std::make_error_code(std::errc::is_a_directory);
  if (!S_ISREG(st.st_mode)) return std::make_error_code(std::errc::operation_not_supported);
  if (static_cast<std::uintmax_t>(st.st_size) > max_size) return std::make_error_code(std::errc::file_too_large);
  if (st.st_uid != geteuid()) {
    // The kernel's rule for regular files in sticky shared folders: one that belongs to
    // neither the user nor the folder's owner was planted there by someone else.
    struct stat folder {};
    if (stat(folder_of(path).c_str(), &folder) != 0) return errno_code();
    if ((folder.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH) && folder.st_uid != st.st_uid)
      return std::make_error_code(std::errc::operation_not_permitted);
  }
  // The name may have changed hands since lstat: O_NOFOLLOW refuses a link put there, and
  // O_NONBLOCK keeps a FIFO from blocking the open.
  fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno_code();
  struct stat now {};
  std::error_code error;
  if (fstat(fd, &now) != 0)
    error = errno_code();
  else if (!S_ISREG(now.st_mode) || now.st_dev != st.st_dev || now.st_ino != st.st_ino)
    error = std::make_error_code(std::errc::resource_unavailable_try_again);  // another file took the name
  if (!error) {
    // From here size and times describe the opened file, not the earlier look at its name.
    st = now;
    return {};
  }
  close(fd);
  fd = -1;
  return error;
}

std::size_t LineCutter::find(char c) const {
  const void* at = std::memchr(text_.data() + pos_, c, text_.size() - pos_);
  return at ? static_cast<std::size_t>(static_cast<const char*>(at) - text_.data()) : text_.size();
}

bool LineCutter::next(TextLine& line) {
  const std::size_t size = text_.size();
  if (pos_ == size) return false;
  // Each position found is kept until passed; otherwise a text with only "\n" would be searched to
  // its end for "\r" at every line.
  if (cr_ == npos || cr_ < pos_) cr_ = find('\r');
  if (lf_ == npos || lf_ < pos_) lf_ = find('\n');
  const std::size_t stop = std::min(cr_, lf_);
  if (stop < size) {
    const bool cr = text_[stop] == '\r';
    // The "\n" of a pair may still be unread, so a "\r" at the end waits for more text.
    if (cr && stop + 1 == size && !whole_) return false;
    const std::size_t next = stop + (cr && stop + 1 < size && text_[stop + 1] == '\n' ? 2 : 1);
    line = {text_.substr(pos_, stop - pos_), text_.substr(stop, next - stop)};
    pos_ = next;
    return true;
  }
  if (!whole_) return false;
  line = {text_.substr(pos_), {}};
  pos_ = size;
  return true;
}

// The spare byte lets a 10000-byte file fit with room left for the read that reports its end.
LineReader::LineReader(int fd, std::uint64_t size, std::uint64_t max_size)
    : fd_(fd), max_size_(max_size), buffer_(std::clamp<std::uint64_t>(size + 1, 4096, std::uint64_t{1} << 20)) {}

bool LineReader::next(TextLine& line, std::uint64_t& offset) {
  for (;;) {
    const std::size_t at = cutter_.position();
    if (cutter_.next(line)) {
      offset = start_ + at;
      return true;
    }
    if (eof_ || !fill()) return false;
  }
}

// Keeps the unread part at the front and reads more after it.
bool LineReader::fill() {
  const std::size_t pos = cutter_.position();
  std::memmove(buffer_.data(), buffer_.data() + pos, size_ - pos);
  start_ += pos;
  size_ -= pos;
  // One byte above the limit is enough to notice a file that is too large.
  if (size_ == buffer_.size())  // a line longer than the buffer
    buffer_.resize(std::min<std::uint64_t>(buffer_.size() * std::uint64_t{2}, max_size_ + 1));
  ssize_t n;
  do n = read(fd_, buffer_.data() + size_, buffer_.size() - size_);
  while (n < 0 && errno == EINTR);
  if (n < 0) {
    error_ = errno_code();
    return false;
  }
  if (start_ + size_ + static_cast<std::size_t>(n) > max_size_) {
    error_ = std::make_error_code(std::errc::file_too_large);
    return false;
  }
  // The loop in next then cuts once more, now getting a last line without a line end.
  if (n == 0) eof_ = true;
  size_ += static_cast<std::size_t>(n);
  cutter_ = LineCutter(std::string_view(buffer_.data(), size_), eof_);
  return true;
}

}  // namespace platform
