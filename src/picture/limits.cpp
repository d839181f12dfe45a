/*
 * Decides whether a picture's size and a decoding's memory are acceptable, and words the error
 * when they are not. The checks only return a bool; a caller that gets false throws through the
 * matching refusal. The memory check asks a replaceable function pointer, shared by the whole
 * process.
 */
#include "picture/limits.h"

#include <string>

#include "base/cp932.h"
#include "base/error.h"
#include "platform/machine.h"

namespace picture {
namespace {

// The machine's own reading; 0 means it does not say.
std::optional<std::uint64_t> machine_reading() {
  const std::uint64_t bytes = platform::machine().available_memory();
  return bytes ? std::optional<std::uint64_t>(bytes) : std::nullopt;
}

MemoryReading reading = machine_reading;

}  // namespace

std::optional<std::uint64_t> available_memory() { return reading(); }

MemoryReading set_memory_reading(MemoryReading replacement) {
  MemoryReading previous = reading;
  reading = replacement ? replacement : machine_reading;
  return previous;
}

bool within_size_limits(std::uint64_t width, std::uint64_t height, std::uint64_t max_pixels) {
  // The sides are tested first, so the product is at most 32767 × 32767 and cannot wrap.
  return width <= kMaxSide && height <= kMaxSide && width * height <= max_pixels;
}

bool fits_in_memory(std::uint64_t bytes) {
  const std::optional<std::uint64_t> available = available_memory();
  // Without a reading every size passes.
  return !available || bytes <= *available;
}

void refuse_size(std::string_view format, std::uint64_t width, std::uint64_t height) {
  const std::string pattern = base::sj("%s ｴﾗｰ: 画像が大きすぎます (%s × %s)");
  throw base::Error(base::fill(base::fill(base::fill(pattern, format), std::to_string(width)), std::to_string(height)));
}

void refuse_memory(std::string_view format) {
  throw base::Error(base::fill(base::sj("%s ｴﾗｰ: 画像を読み込むﾒﾓﾘが足りません"), format));
}

}  // namespace picture
