// Memory for pictures and picture files.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

namespace picture {

// Frees what allocate_block gave; knows the way from the size.
struct BlockDeleter {
  std::size_t bytes = 0;
  void operator()(void* p) const;
};

// Uninitialised memory, nullptr when there is none. Blocks of a few megabytes and more are mapped
// with transparent huge pages: faulting in a 100 MB picture 4 KB at a time costs more than
// decoding it.
void* allocate_block(std::size_t bytes);

template <class T>
using Block = std::unique_ptr<T[], BlockDeleter>;

// An empty block when there is no memory (inside libjpeg, which must not see an exception).
template <class T>
Block<T> try_make_block(std::size_t count) {
  void* p = allocate_block(count * sizeof(T));
  return Block<T>(static_cast<T*>(p), BlockDeleter{p ? count * sizeof(T) : 0});
}

// Raises std::bad_alloc when there is no memory.
template <class T>
Block<T> make_block(std::size_t count) {
  Block<T> b = try_make_block<T>(count);
  if (!b) throw std::bad_alloc();
  return b;
}

}  // namespace picture
