/*
 * Takes large blocks from mmap, aligned for huge pages, and smaller ones from operator new[]. The
 * deleter chooses the matching release from its byte count alone, so that count must be the one
 * given to allocate_block, and both must compare it with the same threshold.
 */
#include "picture/block.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace picture {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kMapFrom = std::size_t{4} << 20;
constexpr std::size_t kPage = 4096;

std::size_t mapped_size(std::size_t bytes) { return (bytes + kPage - 1) & ~(kPage - 1); }

}  // namespace

void* allocate_block(std::size_t bytes) {
  if (bytes < kMapFrom) return ::operator new[](bytes == 0 ? 1 : bytes, std::nothrow);
  const std::size_t size = mapped_size(bytes);
  if (size + kHugePage < size) return nullptr;
  // Map a huge page more than needed and trim, so that the block starts on a huge-page boundary.
  void* raw = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto base = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t start = (base + kHugePage - 1) & ~std::uintptr_t{kHugePage - 1};
  if (start > base) ::munmap(raw, start - base);
  // What is left of the extra huge page: a mapping at 3 MB puts the block at 4 MB, with 1 MB cut
  // off before it and 1 MB after.
  const std::size_t tail = base + size + kHugePage - (start + size);
  if (tail > 0) ::munmap(reinterpret_cast<void*>(start + size), tail);
  ::madvise(reinterpret_cast<void*>(start), size, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(start);
}

void BlockDeleter::operator()(void* p) const {
  if (!p) return;
  if (bytes < kMapFrom)
    ::operator delete[](p);
  else
    ::munmap(p, mapped_size(bytes));
}

}  // namespace picture
