// A picture file's bytes, fetched by offset: from memory, or from an open file a window at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "picture/block.h"

namespace picture {

class Source {
 public:
  virtual ~Source() = default;
  virtual std::uint64_t size() const = 0;
  // n bytes from offset at, valid until the next fetch or copy; nullptr when the source ends
  // before.
  virtual const unsigned char* fetch(std::uint64_t at, std::size_t n) = 0;
  // Copies up to n bytes from offset at, for the libraries that read into buffers of their own;
  // fewer only where the source ends (or a file can no longer be read). Small pieces go through
  // fetch's windows.
  virtual std::size_t copy(std::uint64_t at, unsigned char* into, std::size_t n);
};

class MemorySource final : public Source {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  std::uint64_t size() const override { return bytes_.size(); }
  const unsigned char* fetch(std::uint64_t at, std::size_t n) override;
  std::size_t copy(std::uint64_t at, unsigned char* into, std::size_t n) override;

 private:
  std::string_view bytes_;
};

// Reads an open file a window at a time, so that the whole file is never held: the decoder
// converts each window of rows straight into the pixels, or a library copies what it reads.
class FileSource final : public Source {
 public:
  FileSource(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  std::uint64_t size() const override { return size_; }
  const unsigned char* fetch(std::uint64_t at, std::size_t n) override;
  // A large piece is read straight into its place, past the window.
  std::size_t copy(std::uint64_t at, unsigned char* into, std::size_t n) override;

 private:
  int fd_;
  std::uint64_t size_;
  Block<unsigned char> buffer_;
  std::size_t capacity_ = 0;
  std::uint64_t start_ = 0;  // file offset of buffer_[0]
  std::size_t filled_ = 0;
};

}  // namespace picture
