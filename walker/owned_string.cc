/*
 * Turns a failed malloc into a message and program exit inside AllocateOrExit, so GrowBlock and
 * CopyString can use its result without a null test.
 */
#include "walker/owned_string.h"

#include <stdlib.h>
#include <string.h>

#include "platform/dos_services.h"

void ExitOutOfMemory() {
  WriteText(kStdout, "\n\aメモリが足りないため処理を中断しました");
  ProgramExit(1);
}

char* AllocateOrExit(size_t size) {
  char* block = static_cast<char*>(malloc(size));
  if (block == nullptr) ExitOutOfMemory();
  return block;
}

char* GrowBlock(char* block, size_t used, size_t needed, size_t* capacity, size_t first) {
  size_t grown = *capacity == 0 ? first : *capacity;
  // Doubling from 128 for a need of 300 passes 256 and stops at 512.
  while (grown < needed) {
    // A size that would wrap means no memory could hold the block.
    if (grown > static_cast<size_t>(-1) / 2) ExitOutOfMemory();
    grown *= 2;
  }
  char* larger = AllocateOrExit(grown);
  // On a first growth block is null and used is 0, so nothing is copied.
  if (used > 0) memcpy(larger, block, used);
  free(block);
  *capacity = grown;
  return larger;
}

char* CopyString(const char* text) {
  size_t size = strlen(text) + 1;
  char* copy = AllocateOrExit(size);
  memcpy(copy, text, size);
  return copy;
}
