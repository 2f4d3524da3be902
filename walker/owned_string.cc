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

char* CopyString(const char* text) {
  size_t size = strlen(text) + 1;
  char* copy = AllocateOrExit(size);
  memcpy(copy, text, size);
  return copy;
}
