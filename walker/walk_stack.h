// The open levels of a walk, deepest last, on the heap: a walk's depth
// costs one WalkLevel a level and no stack.
#ifndef ZORV_WALKER_WALK_STACK_H_
#define ZORV_WALKER_WALK_STACK_H_

#include <stddef.h>
#include <stdint.h>

#include "platform/dos_services.h"

// The bytes of a FindRecord before its name: the platform's search state
// and the fields of the entry last returned.
const size_t kSearchStateSize = offsetof(FindRecord, name);

// Bits of WalkLevel::flags the walker keeps for itself.
const uint8_t kLevelSearching = 0x01;  // FindFirst has been made
const uint8_t kLevelEndBits = 0x06;    // how the level's path ends (EndAfter's bits, shifted)
const int kLevelEndShift = 1;
// Bits a walker subclass may keep per level (TreeWalker::LevelMarks); the
// walker starts them at 0 and never reads them.
const uint8_t kLevelMarkBits = 0xF0;

// One open directory of the walk: its path is the first `pathLength` bytes
// of the walk's path buffer, and its search's record, all but the name,
// waits here between fetches (the name of the entry last returned follows
// the path, so the record never needs a copy of it). To keep more per
// level, add a field here, or a bit in kLevelMarkBits when a bit will do;
// levels are copied as bytes when the stack grows, so fields must be plain
// data.
struct WalkLevel {
  uint8_t search[kSearchStateSize];
  uint8_t flags;
  uint32_t pathLength;
};

class WalkStack {
 public:
  WalkStack() : levels(nullptr), depth(0), capacity(0) {}
  // Not virtual: owned by the walker, never derived from.
  ~WalkStack();

  // Returns a new deepest level, all zero; never returns when memory runs
  // out. Every pointer to a level is invalid after Push.
  WalkLevel* Push();
  // Forgets the deepest level (there must be one).
  void Pop() { --depth; }
  // Returns the number of open levels.
  int Depth() const { return static_cast<int>(depth); }
  // Returns level `index`, 0 the first; `index` must be below Depth().
  WalkLevel* At(int index) const { return &levels[index]; }

 private:
  WalkStack(const WalkStack&) = delete;
  WalkStack& operator=(const WalkStack&) = delete;

  WalkLevel* levels;
  uint32_t depth;
  size_t capacity;  // bytes
};

#endif  // ZORV_WALKER_WALK_STACK_H_
