// The picture targets decode with the program's own pixel limit; what bounds them is the memory
// check, against a fixed report that keeps every input below libFuzzer's -rss_limit_mb and makes
// runs independent of the machine's free memory.
#pragma once

#include <cstdint>
#include <optional>

#include "picture/limits.h"

inline std::optional<std::uint64_t> fuzz_memory() { return std::uint64_t{256} << 20; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  picture::set_memory_reading(fuzz_memory);
  return 0;
}
