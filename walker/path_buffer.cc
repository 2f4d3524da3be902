#include "walker/path_buffer.h"

#include <stdlib.h>
#include <string.h>

#include "walker/owned_string.h"

// Room for a short path and a few names before the first growth; on DOS
// this is most of a walk's paths.
static const size_t kFirstCapacity = 128;

PathBuffer::~PathBuffer() { free(text); }

void PathBuffer::Append(const char* bytes, size_t count) {
  // Overflow of the size itself means no memory could hold the path.
  if (count >= static_cast<size_t>(-1) - length - 1) ExitOutOfMemory();
  size_t needed = length + count + 1;
  if (needed > capacity) {
    size_t grown = capacity == 0 ? kFirstCapacity : capacity;
    while (grown < needed) grown = grown > static_cast<size_t>(-1) / 2 ? needed : grown * 2;
    // Grown by copying, not realloc: every allocation goes through the
    // out-of-memory check, and the DOS heap has no realloc.
    char* block = AllocateOrExit(grown);
    if (length > 0) memcpy(block, text, length);
    free(text);
    text = block;
    capacity = grown;
  }
  memcpy(text + length, bytes, count);
  length += count;
  text[length] = '\0';
}

void PathBuffer::AppendName(const char* name, size_t count) {
  Append("\\", 1);
  Append(name, count);
}

void PathBuffer::Truncate(size_t newLength) {
  if (newLength >= length) return;
  length = newLength;
  text[length] = '\0';
}
