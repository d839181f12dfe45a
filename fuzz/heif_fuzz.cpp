// Any bytes given as a HEIC or AVIF either decode within the limits or raise "HEIF ｴﾗｰ: …" (or
// "AVIF ｴﾗｰ: …"); at the file's own size and shrunk into a small bound taken from the input's size.
#include <cstddef>
#include <cstdint>

#include "picture/heif.h"
#include "picture_budget.h"

// libheif 1.15's dav1d glue drops the 40-byte data reference it made when dav1d refuses empty
// coded data; nothing of ours is allocated inside dav1d.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdav1d.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz_other_format(data, size, picture::decode_heif);
}
