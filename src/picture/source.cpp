#include "picture/source.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace picture {
namespace {

// What a file source reads at least, for the small fetches of headers and run-length data.
constexpr std::size_t kMinRead = std::size_t{64} << 10;

}  // namespace

const unsigned char* MemorySource::fetch(std::uint64_t at, std::size_t n) {
  if (at > bytes_.size() || bytes_.size() - at < n) return nullptr;
  return reinterpret_cast<const unsigned char*>(bytes_.data()) + at;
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

}  // namespace picture
