// The one way the host layer grows its arrays.
#ifndef ZORV_PLATFORM_POSIX_GROW_ARRAY_H_
#define ZORV_PLATFORM_POSIX_GROW_ARRAY_H_

#include <stddef.h>
#include <stdlib.h>

// Returns `block` (of `*capacity` elements of `size` bytes) grown to hold
// at least `needed` elements, doubling from `first`, and stores the new
// count in `*capacity`; returns null, with `block` and `*capacity` as they
// were, when memory is short or the size would not fit a size_t.
inline void* GrowArray(void* block, size_t* capacity, size_t needed, size_t first, size_t size) {
  if (needed <= *capacity) return block;
  size_t grown = *capacity == 0 ? first : *capacity;
  while (grown < needed) {
    if (grown > static_cast<size_t>(-1) / 2) return nullptr;
    grown *= 2;
  }
  if (grown > static_cast<size_t>(-1) / size) return nullptr;
  void* larger = realloc(block, grown * size);
  if (larger == nullptr) return nullptr;
  *capacity = grown;
  return larger;
}

#endif  // ZORV_PLATFORM_POSIX_GROW_ARRAY_H_
