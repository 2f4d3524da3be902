#include "walker/dir_finder.h"

#include <string.h>

#include "walker/characters.h"

DirFinder::DirFinder(unsigned attributes, const char* pattern)
    : pattern(pattern), holder(-1), attributes(static_cast<uint16_t>(attributes)), endResult(0) {}

DirFinder::~DirFinder() {}

FindRecord* DirFinder::Next(WalkLevel* level, int depth, PathBuffer* path) {
  int status;
  if (level->flags & kLevelSearching) {
    // A deeper level's search has used the record since.
    if (holder != depth) memcpy(&record, level->search, kSearchStateSize);
    status = FindNext(&record);
    endResult = 0;
  } else {
    level->flags |= kLevelSearching;
    size_t dirLength = path->Length();
    unsigned end = (level->flags & kLevelEndBits) >> kLevelEndShift;
    if (!(end & kEndsInBackslash) && pattern[0] != '\0') {
      // Not AppendName: the walk's entries are its only caller, so it is
      // compiled into the walk's loop.
      path->Append("\\", 1);
      path->Append(pattern, strlen(pattern));
    }
    // A subdirectory's level opens right after its parent's fetch returned
    // it: the record is still the parent's, and names the directory for
    // the platform. A listed directory's is typed.
    status = FindFirst(path->Text(), depth > 0 ? &record : nullptr, attributes, &record);
    endResult = static_cast<int16_t>(status);
    path->Truncate(dirLength);
  }
  holder = depth;
  // An ended search is not asked again: the walk leaves the level.
  if (status != 0) return nullptr;
  return &record;
}

FindRecord* DirFinder::Entry(const WalkLevel* level, int depth, const char* name,
                             size_t nameLength) {
  memcpy(&record, level->search, kSearchStateSize);
  holder = depth;
  memcpy(record.name, name, nameLength);
  record.name[nameLength] = '\0';
  return &record;
}

void DirFinder::Keep(WalkLevel* level) { memcpy(level->search, &record, kSearchStateSize); }
