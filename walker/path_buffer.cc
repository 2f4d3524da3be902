#include "walker/path_buffer.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "walker/owned_string.h"

// Room for a short path and a few names before the first growth; on DOS
// this is most of a walk's paths.
static const size_t kFirstCapacity = 128;

PathBuffer::~PathBuffer() { free(text); }

void PathBuffer::Reserve(size_t needed) {
  if (needed <= length) ExitOutOfMemory();  // the size wrapped
  // A move keeps the bytes, the NUL's included (ReserveName makes room with
  // nothing appended after): nothing is written.
  if (needed > capacity)
    text = GrowBlock(text, text != nullptr ? length + 1 : 0, needed, &capacity, kFirstCapacity);
}

void PathBuffer::Append(const char* bytes, size_t count) {
  Reserve(length + count + 1);
  memcpy(text + length, bytes, count);
  length += count;
  text[length] = '\0';
}

void PathBuffer::AppendName(const char* name, size_t count) {
  // Reserve only when it must: this runs for every entry of the walk. The
  // fields are read once, before the bytes are written.
  size_t start = length;
  size_t needed = start + count + 2;
  if (needed > capacity || needed <= start) Reserve(needed);
  char* end = text + start;
  length = start + count + 1;
  end[0] = '\\';
  memcpy(end + 1, name, count);
  end[count + 1] = '\0';
}

void PathBuffer::PutName(const char* field) {
  char* end = text + length;
  end[0] = '\\';
  const size_t longest = kMaxNameLength;
  if (longest <= 16 && longest % 4 == 0) {
    // An 8.3 field is copied whole, a word at a time (memcpy would be a
    // byte loop in a build for size): cheaper than measuring its name.
    typedef uint32_t __attribute__((may_alias, aligned(1))) Word;
    const Word* from = reinterpret_cast<const Word*>(field);
    Word* to = reinterpret_cast<Word*>(end + 1);
    for (size_t at = 0; at < longest / 4; ++at) to[at] = from[at];
    end[longest + 1] = '\0';
    return;
  }
  size_t count = strnlen(field, longest);
  memcpy(end + 1, field, count);
  end[count + 1] = '\0';
}

void PathBuffer::Truncate(size_t newLength) {
  if (newLength >= length) return;
  length = newLength;
  text[length] = '\0';
}
