#include "walker/walk_stack.h"

#include <stdlib.h>
#include <string.h>

#include "walker/owned_string.h"

// A DOS walk of 30 levels fits the first block and one growth.
static const uint32_t kFirstCapacity = 16;

WalkStack::~WalkStack() { free(levels); }

WalkLevel* WalkStack::Push() {
  if (depth == capacity) {
    uint32_t grown = capacity == 0 ? kFirstCapacity : capacity * 2;
    size_t bytes = static_cast<size_t>(grown) * sizeof(WalkLevel);
    // A count or size that wraps means no memory could hold the stack.
    if (grown <= capacity || bytes / sizeof(WalkLevel) != grown) ExitOutOfMemory();
    // Grown by copying, not realloc: every allocation goes through the
    // out-of-memory check, and the DOS heap has no realloc.
    WalkLevel* block = reinterpret_cast<WalkLevel*>(AllocateOrExit(bytes));
    if (depth > 0) memcpy(block, levels, depth * sizeof(WalkLevel));
    free(levels);
    levels = block;
    capacity = grown;
  }
  WalkLevel* level = &levels[depth++];
  memset(level, 0, sizeof *level);
  return level;
}
