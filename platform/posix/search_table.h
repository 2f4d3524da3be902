// The live directory searches. Each keeps its directory's descriptor and
// the exact directory string it was started for, so a path below it (the
// walk's next file or subdirectory) is resolved from that descriptor in
// O(1) system calls instead of from the drive root.
#ifndef ZORV_PLATFORM_POSIX_SEARCH_TABLE_H_
#define ZORV_PLATFORM_POSIX_SEARCH_TABLE_H_

#include <stddef.h>
#include <sys/stat.h>
#include <sys/types.h>

#include "platform/dos_services.h"

struct Search {
  unsigned serial;  // matches the handle in the caller's FindRecord
  char* dir;        // owned: the directory part of the search, as given
  size_t dirLength;
  int fd;     // -1 while given up to stay within the budget
  dev_t dev;  // identity checked when the descriptor is reopened
  ino_t ino;
  Search* parent;         // the search this one's directory was found in by one
  unsigned parentSerial;  // name, or null; reopening goes through it
  char* nameInParent;     // owned, or null
  char* snapshot;         // owned records: type byte, name, NUL
  size_t snapshotUsed;
  size_t snapshotCapacity;
  size_t cursor;         // offset of the next record to return
  const char* lastName;  // the name last returned, inside `snapshot`
  int lastModeKnown;     // lastMode is the file type and mode of lastName
  mode_t lastMode;
};

// Returns a new, empty search in the table (never null; ends the program
// when memory runs out). `dir` is copied.
Search* AddSearch(const char* dir, size_t dirLength);

// Closes, frees and forgets `search`.
void EndSearch(Search* search);

// Stores `search`'s handle in the record's reserved bytes.
void StoreHandle(const Search* search, FindRecord* record);

// Returns the live search whose handle `record` holds, or null.
Search* SearchOfRecord(const FindRecord* record);

// Returns the deepest live search whose directory string is a proper prefix
// of `path` ending at a separator, with `*rest` set to the text after it;
// null when none. Paths whose rest holds "." or ".." are not matched.
Search* SearchHolding(const char* path, const char** rest);

// Returns the search's directory descriptor, reopening it by name through
// its parents when it was given up; -1 when that directory was replaced.
int SearchFd(Search* search);

// Hands `fd` (the search's open directory) to `search`, then fits the budget.
void SetSearchFd(Search* search, int fd);

// Gives up descriptors of other searches until the live ones fit the
// budget; `keep` keeps its own.
void FitDescriptorBudget(const Search* keep);

#endif  // ZORV_PLATFORM_POSIX_SEARCH_TABLE_H_
