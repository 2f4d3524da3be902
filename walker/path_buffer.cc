#include "walker/path_buffer.h"

#include <stdlib.h>
#include <string.h>

#include "walker/owned_string.h"

// Room for a short path and a few names before the first growth; on DOS
// this is most of a walk's paths.
static const size_t kFirstCapacity = 128;

PathBuffer::~PathBuffer() { free(text); }

void PathBuffer::Append(const char* bytes, size_t count) {
  size_t needed = length + count + 1;
  if (needed <= length) ExitOutOfMemory();  // the size wrapped
  if (needed > capacity) text = GrowBlock(text, length, needed, &capacity, kFirstCapacity);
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
