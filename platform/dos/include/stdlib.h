// The near heap of zorv's DOS build (platform/dos/near_heap.cc).
#ifndef ZORV_DOS_STDLIB_H_
#define ZORV_DOS_STDLIB_H_

#include <stddef.h>

extern "C" {
// Returns a block of `size` bytes from the near heap, or null when it is full.
void* malloc(size_t size);
// Returns `block` (from malloc, or null) to the heap.
void free(void* block);
}

#endif  // ZORV_DOS_STDLIB_H_
