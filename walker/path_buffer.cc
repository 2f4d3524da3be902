#include "walker/path_buffer.h"

#include <stdlib.h>
#include <string.h>

#include "walker/owned_string.h"

// Room for a short path and a few names before the first growth; on DOS
// this is most of a walk's paths.
static const size_t kFirstCapacity = 128;

PathBuffer::~PathBuffer() { free(text); }

char* PathBuffer::Extend(size_t count) {
  size_t needed = length + count + 1;
  if (needed <= length) ExitOutOfMemory();  // the size wrapped
  if (needed > capacity) text = GrowBlock(text, length, needed, &capacity, kFirstCapacity);
  char* end = text + length;
  length += count;
  text[length] = '\0';
  return end;
}

void PathBuffer::Append(const char* bytes, size_t count) { memcpy(Extend(count), bytes, count); }

void PathBuffer::AppendName(const char* name, size_t count) {
  // One extension for both: this runs for every entry of the walk.
  char* end = Extend(count + 1);
  *end = '\\';
  memcpy(end + 1, name, count);
}

void PathBuffer::Truncate(size_t newLength) {
  if (newLength >= length) return;
  length = newLength;
  text[length] = '\0';
}
