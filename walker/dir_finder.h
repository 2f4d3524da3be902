// The directory searches of a walk, one per open level, all worked in one
// find record: while a level is left for a deeper one it keeps only the
// record's bytes before the name, and the name it last returned is in the
// walk's path. The record is brought back only when the walk returns to
// the level, never between two fetches of the same level.
#ifndef ZORV_WALKER_DIR_FINDER_H_
#define ZORV_WALKER_DIR_FINDER_H_

#include <stdint.h>

#include "platform/dos_services.h"
#include "walker/path_buffer.h"
#include "walker/walk_stack.h"

class DirFinder {
 public:
  // Searches match `attributes` and `pattern` (kept, not copied).
  DirFinder(unsigned attributes, const char* pattern);
  ~DirFinder();

  // Returns the next entry of `level`, open level `depth`, whose directory's
  // path `path` holds (the first entry when the level has not searched
  // yet), or null at the end. The record is valid until the next call. The
  // level's own copy of the search state is not updated: Keep stores it
  // before the walk goes deeper. The first search is for the path as it is
  // when it ends in a backslash (and so matches nothing), else for the
  // path, a backslash and the pattern, built in `path` and cut off again;
  // below the listed directory, it is given the record of the parent's
  // search that returned the level's directory, which Next or Entry
  // returned last.
  FindRecord* Next(WalkLevel* level, int depth, PathBuffer* path);

  // Returns the next entry of the level whose entry Next or Again returned
  // last, or null at the end: a level's entries one after another, while
  // no other level's search has used the record.
  FindRecord* Again() { return FindNext(&record) == 0 ? &record : nullptr; }

  // Returns the record of the entry `level`, open level `depth`, returned
  // last, whose name is the `nameLength` bytes at `name`: what the hooks
  // were given for it.
  FindRecord* Entry(const WalkLevel* level, int depth, const char* name, size_t nameLength);

  // Keeps in `level` what the hooks may have changed in the record that
  // Next or Entry returned for it, before the walk goes deeper.
  void Keep(WalkLevel* level);

  // Returns, after Next returned null, why the level's search found nothing
  // at all: FindFirst's result (kNoMoreFiles, kPathNotFound, ...); 0 when
  // it found entries and has come to their end.
  int EndResult() const { return endResult; }

 private:
  DirFinder(const DirFinder&) = delete;
  DirFinder& operator=(const DirFinder&) = delete;

  FindRecord record;
  const char* pattern;
  int holder;  // the open level whose search `record` holds, -1 for none
  uint16_t attributes;
  int16_t endResult;
};

#endif  // ZORV_WALKER_DIR_FINDER_H_
