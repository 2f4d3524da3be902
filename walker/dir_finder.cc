#include "walker/dir_finder.h"

#include <stdlib.h>
#include <string.h>

#include "walker/name_bytes.h"
#include "walker/owned_string.h"

DirFinder::DirFinder(const char* dir, unsigned attributes, const char* pattern)
    : first(1), ended(0), spec(nullptr), attributes(static_cast<uint16_t>(attributes)) {
  size_t dirLength = strlen(dir);
  spec = AllocateOrExit(dirLength + strlen(pattern) + 2);
  memcpy(spec, dir, dirLength + 1);
  if (!EndsWithBackslash(dir) && pattern[0] != '\0') {
    strcat(spec, "\\");
    strcat(spec, pattern);
  }
}

DirFinder::~DirFinder() { free(spec); }

FindRecord* DirFinder::Next() {
  if (ended) return nullptr;
  int status;
  if (first) {
    first = 0;
    status = FindFirst(spec, attributes, &record);
  } else {
    status = FindNext(&record);
  }
  if (status != 0) {
    ended = 1;
    return nullptr;
  }
  return &record;
}
