// The malloc the core sees when a binary links with -Wl,--wrap=malloc: it
// fails where the volume says, so out-of-memory paths can be tested.
#include <stddef.h>

extern "C" void* __real_malloc(size_t size);
extern "C" bool MemvolAllocationFails();

extern "C" void* __wrap_malloc(size_t size) {
  if (MemvolAllocationFails()) return nullptr;
  return __real_malloc(size);
}
