#include "picture/source.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace picture {
namespace {

// What a file source reads at least, for the small fetches of headers and run-length data, and
// the pieces a copy takes through the window.
constexpr std::size_t kMinRead = std::size_t{64} << 10;

// The bytes left from at, as many as n at most.
std::size_t available(std::uint64_t size, std::uint64_t at, std::size_t n) {
  return at >= size ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(n, size - at));
}

}  // namespace

std::size_t Source::copy(std::uint64_t at, unsigned char* into, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    const std::size_t piece = available(size(), at + done, std::min(n - done, kMinRead));
    const unsigned char* p = piece ? fetch(at + done, piece) : nullptr;
    if (!p) break;
    std::memcpy(into + done, p, piece);
    done += piece;
  }
  return done;
}

const unsigned char* MemorySource::fetch(std::uint64_t at, std::size_t n) {
  if (at > bytes_.size() || bytes_.size() - at < n) return nullptr;
  return reinterpret_cast<const unsigned char*>(bytes_.data()) + at;
}

std::size_t MemorySource::copy(std::uint64_t at, unsigned char* into, std::size_t n) {
  const std::size_t got = available(bytes_.size(), at, n);
  if (got) std::memcpy(into, bytes_.data() + at, got);
  return got;
}

const unsigned char* FileSource::fetch(std::uint64_t at, std::size_t n) {
  if (at >= start_ && at - start_ <= filled_ && filled_ - (at - start_) >= n) return buffer_.get() + (at - start_);
  if (at > size_ || size_ - at < n) return nullptr;
  const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(std::max(n, kMinRead), size_ - at));
  if (want > capacity_) {
    buffer_ = make_block<unsigned char>(want);
    capacity_ = want;
  }
  start_ = at;
  filled_ = 0;
  while (filled_ < want) {
    const ssize_t got = ::pread(fd_, buffer_.get() + filled_, want - filled_, static_cast<off_t>(at + filled_));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // an error, or the file shrank meanwhile
    filled_ += static_cast<std::size_t>(got);
  }
  return filled_ >= n ? buffer_.get() : nullptr;
}

std::size_t FileSource::copy(std::uint64_t at, unsigned char* into, std::size_t n) {
  n = available(size_, at, n);
  if (n < kMinRead) return Source::copy(at, into, n);
  std::size_t done = 0;
  while (done < n) {
    const ssize_t got = ::pread(fd_, into + done, n - done, static_cast<off_t>(at + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // an error, or the file shrank meanwhile
    done += static_cast<std::size_t>(got);
  }
  return done;
}

}  // namespace picture
