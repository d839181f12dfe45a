#include "picture/limits.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace picture {
namespace {

std::optional<std::uint64_t> read_meminfo() {
  const int fd = ::open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char buf[8192];
  std::size_t got = 0;
  for (ssize_t n; got + 1 < sizeof buf && (n = ::read(fd, buf + got, sizeof buf - 1 - got)) != 0;) {
    if (n < 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  buf[got] = '\0';
  const char* line = std::strstr(buf, "MemAvailable:");
  if (!line) return std::nullopt;
  char* end = nullptr;
  const unsigned long long kb = std::strtoull(line + std::strlen("MemAvailable:"), &end, 10);
  if (end == line + std::strlen("MemAvailable:")) return std::nullopt;
  return std::uint64_t{kb} * 1024;
}

MemoryReading reading = read_meminfo;

}  // namespace

std::optional<std::uint64_t> available_memory() { return reading(); }

MemoryReading set_memory_reading(MemoryReading replacement) {
  MemoryReading previous = reading;
  reading = replacement ? replacement : read_meminfo;
  return previous;
}

bool within_limits(std::uint64_t width, std::uint64_t height, std::uint64_t max_pixels, std::uint64_t extra_bytes) {
  if (width > kMaxSide || height > kMaxSide) return false;
  const std::uint64_t pixels = width * height;  // both below 2^15
  if (pixels > max_pixels) return false;
  const std::optional<std::uint64_t> available = available_memory();
  return !available || pixels * 4 + extra_bytes <= *available;
}

}  // namespace picture
