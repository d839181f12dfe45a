// The reference of the BMP benchmark: what a plain program does with a 24-bit bottom-up BMP file.
// It reads the headers, allocates the pixels, then reads the rows a megabyte at a time and turns
// each pixel into 0xFFRRGGBB with one expression. No checks beyond what it needs not to crash.
// The pixels come from the same allocator as ours: where page faults are dear (virtual machines),
// faulting in 96 MB 4 KB at a time costs more than the whole decoding, and the ratio is about
// reading and converting.
// Usage: bmp_reference FILE; the exit status is 0 when the file was read.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "picture/block.h"

namespace {

bool read_exactly(int fd, unsigned char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t got = ::read(fd, p, n);
    if (got <= 0) return false;
    p += got;
    n -= static_cast<std::size_t>(got);
  }
  return true;
}

std::uint32_t le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t{p[3]} << 24; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const int fd = ::open(argv[1], O_RDONLY);
  unsigned char head[54];
  if (fd < 0 || !read_exactly(fd, head, sizeof head)) return 1;
  const std::uint32_t offset = le32(head + 10);
  const std::size_t width = le32(head + 18), height = le32(head + 22);
  if (head[28] != 24 || width == 0 || height == 0 || width > 65535 || height > 65535) return 1;
  if (::lseek(fd, offset, SEEK_SET) < 0) return 1;

  const std::size_t row_bytes = (width * 3 + 3) & ~std::size_t{3};
  const picture::Block<std::uint32_t> block = picture::try_make_block<std::uint32_t>(width * height);
  if (!block) return 1;
  std::uint32_t* const pixels = block.get();
  const std::size_t rows_per_read = row_bytes >= (1 << 20) ? 1 : (1 << 20) / row_bytes;
  std::vector<unsigned char> buffer(rows_per_read * row_bytes);
  for (std::size_t y = 0; y < height;) {
    const std::size_t n = std::min(rows_per_read, height - y);
    if (!read_exactly(fd, buffer.data(), n * row_bytes)) return 1;
    for (std::size_t i = 0; i < n; ++i, ++y) {
      const unsigned char* s = buffer.data() + i * row_bytes;
      std::uint32_t* out = pixels + (height - 1 - y) * width;
      for (std::size_t x = 0; x < width; ++x, s += 3) out[x] = 0xFF000000u | s[2] << 16 | s[1] << 8 | s[0];
    }
  }
  ::close(fd);
  return pixels[width * height - 1] >> 24 == 0xFF ? 0 : 1;
}
