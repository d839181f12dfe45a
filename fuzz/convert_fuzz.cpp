// The integer syntax and the number rule with any text: a value or base::Error, and
// the two rules agree on decimal integers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/convert.h"
#include "base/error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto parsed = base::parse_integer(text);
  if (parsed && base::str_to_int_def(text, 0) != *parsed) std::abort();
  const bool decimal = parsed && text.find('$') == std::string_view::npos;
  for (char separator : {'.', ','}) {
    try {
      const double v = base::str_to_float(text, separator);
      if (decimal && v != *parsed) std::abort();
    } catch (const base::Error&) {
      if (decimal) std::abort();
    }
  }
  return 0;
}
