// Format with any text and count: a result or base::Error, nothing else, and bounded output.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "base/error.h"
#include "base/format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  std::int32_t count;
  std::memcpy(&count, data, sizeof count);
  const std::string_view fmt(reinterpret_cast<const char*>(data) + 4, size - 4);
  try {
    const std::string out = base::format_count(fmt, count);
    // Every byte of the text yields at most one padded conversion.
    if (out.size() > fmt.size() * (base::kMaxFormatWidth + 16)) std::abort();
  } catch (const base::Error& e) {
    if (e.message().empty()) std::abort();
  }
  return 0;
}
