/*
 * Keeps the open levels in one growing array; Pop only lowers the depth, so a later Push reuses
 * the slot without allocating.
 */
#include "walker/walk_stack.h"

#include <stdlib.h>
#include <string.h>

#include "walker/owned_string.h"

// A DOS walk of 30 levels fits the first block and one growth.
static const uint32_t kFirstCapacity = 16;

WalkStack::~WalkStack() { free(levels); }

WalkLevel* WalkStack::Push() {
  size_t used = depth * sizeof(WalkLevel);
  if (used + sizeof(WalkLevel) > capacity) {
    levels = reinterpret_cast<WalkLevel*>(GrowBlock(reinterpret_cast<char*>(levels), used,
                                                    used + sizeof(WalkLevel), &capacity,
                                                    kFirstCapacity * sizeof(WalkLevel)));
  }
  WalkLevel* level = &levels[depth++];
  // The slot may still hold a popped level's bytes, or unset heap memory after a growth.
  memset(level, 0, sizeof *level);
  return level;
}
