// The near heap: first fit over blocks laid end to end between the end of
// bss and the stack's reserved area. Each block starts with a 16-bit word,
// its size with the header, bit 0 set while in use. The core frees mostly
// in reverse order, so freeing the last block lowers the top and the heap
// stays compact without a free list.
#include <stdint.h>
#include <stdlib.h>

#include "platform/dos/runtime.h"

namespace {

const uint16_t kInUse = 1;
const uint16_t kHeaderSize = 2;

char* heapStart;
char* heapTop;  // end of the last block
char* heapEnd;
#ifdef ZORV_MEASURE
char* heapHighWater;
#endif

uint16_t& Header(char* block) { return *reinterpret_cast<uint16_t*>(block); }
uint16_t SizeOf(char* block) { return static_cast<uint16_t>(Header(block) & ~kInUse); }
int IsFree(char* block) { return (Header(block) & kInUse) == 0; }

// Merges the free blocks that follow `block` (itself free) into it.
void Coalesce(char* block) {
  for (;;) {
    char* next = block + SizeOf(block);
    if (next >= heapTop || !IsFree(next)) return;
    Header(block) = static_cast<uint16_t>(SizeOf(block) + SizeOf(next));
  }
}

}  // namespace

void InitNearHeap(char* start, char* end) {
  heapStart = start + (reinterpret_cast<uintptr_t>(start) & 1);
  heapTop = heapStart;
  heapEnd = end;
#ifdef ZORV_MEASURE
  heapHighWater = heapStart;
#endif
}

#ifdef ZORV_MEASURE
unsigned NearHeapHighWater() { return static_cast<unsigned>(heapHighWater - heapStart); }
#endif

extern "C" void* malloc(size_t size) {
  if (size > 0xFFF0u) return nullptr;
  uint16_t need = static_cast<uint16_t>(((size + 1) & ~static_cast<size_t>(1)) + kHeaderSize);
  for (char* block = heapStart; block < heapTop; block += SizeOf(block)) {
    if (!IsFree(block)) continue;
    Coalesce(block);
    uint16_t have = SizeOf(block);
    if (have < need) continue;
    if (have - need >= 2 * kHeaderSize) {
      Header(block + need) = static_cast<uint16_t>(have - need);
      have = need;
    }
    Header(block) = static_cast<uint16_t>(have | kInUse);
    return block + kHeaderSize;
  }
  if (need > heapEnd - heapTop) return nullptr;
  char* block = heapTop;
  Header(block) = static_cast<uint16_t>(need | kInUse);
  heapTop += need;
#ifdef ZORV_MEASURE
  if (heapTop > heapHighWater) heapHighWater = heapTop;
#endif
  return block + kHeaderSize;
}

extern "C" void free(void* pointer) {
  if (pointer == nullptr) return;
  char* block = static_cast<char*>(pointer) - kHeaderSize;
  Header(block) = SizeOf(block);
  if (block + SizeOf(block) != heapTop) return;
  // The last block went: the top drops to the end of the last block in use.
  char* lastEnd = heapStart;
  for (char* b = heapStart; b < heapTop; b += SizeOf(b)) {
    if (!IsFree(b)) lastEnd = b + SizeOf(b);
  }
  heapTop = lastEnd;
}
