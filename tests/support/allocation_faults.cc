// The malloc and free the core sees when a binary links with
// -Wl,--wrap=malloc,--wrap=free: malloc fails where the volume says, so
// out-of-memory paths can be tested, and both count the blocks a run
// holds, so a run that freed all it took needs no leak search. A new
// block is filled with a byte that is no NUL, as reused memory may be, so a
// string left unterminated shows in every build, not by chance.
#include <stddef.h>
#include <string.h>

extern "C" void* __real_malloc(size_t size);
extern "C" void __real_free(void* block);
extern "C" bool MemvolAllocationFails();
extern "C" void MemvolBlocksChanged(int change);

extern "C" void* __wrap_malloc(size_t size) {
  if (MemvolAllocationFails()) return nullptr;
  void* block = __real_malloc(size);
  if (block != nullptr) {
    memset(block, 0xA5, size);
    MemvolBlocksChanged(1);
  }
  return block;
}

extern "C" void __wrap_free(void* block) {
  if (block != nullptr) MemvolBlocksChanged(-1);
  __real_free(block);
}
