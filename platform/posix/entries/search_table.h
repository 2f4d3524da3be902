// The live directory searches. Each holds its directory open, so the
// services on an entry it returned act relative to that descriptor in
// O(1) system calls, whatever the length of the path the core built; the
// record the core hands back names the search and the entry's place in its
// snapshot.
//
// A search of a subdirectory knows the search that returned the directory
// and its name there. Where the descriptor budget takes its descriptor
// back, it reopens the directory from the nearest search above it that
// holds one, by those names exactly, and takes it only if it is the very
// directory it listed (device and inode).
#ifndef ZORV_PLATFORM_POSIX_ENTRIES_SEARCH_TABLE_H_
#define ZORV_PLATFORM_POSIX_ENTRIES_SEARCH_TABLE_H_

#include <stddef.h>
#include <stdint.h>
#include <sys/stat.h>
#include <sys/types.h>

#include "platform/dos_services.h"

struct Search {
  unsigned serial;        // matches the handle in the caller's FindRecord
  uint32_t slot;          // its index in the table
  int fd;                 // -1 while given up to stay within the budget
  size_t dirLength;       // the directory part of its search string
  Search* parent;         // the search that returned this one's directory,
  uint32_t parentSlot;    // or null for a typed directory; its slot and
  unsigned parentSerial;  // serial tell whether it is still live
  const char* name;       // with a parent: the directory's name in the
                          // parent's snapshot
  char* typedDir;         // without one: the directory as typed, owned
  dev_t dev;              // identity checked when the descriptor is reopened
  ino_t ino;
  char* snapshot;  // owned records: type byte, name, NUL
  size_t snapshotUsed;
  size_t snapshotCapacity;
  size_t cursor;        // offset of the next record to return
  size_t recordsAfter;  // how many records there are from `cursor` on
  size_t lastPlace;     // offset of the record last returned
  int lastModeKnown;    // lastMode is the file type and mode of that entry
  mode_t lastMode;      // (owner bits all set where only the type was read)
};

// Returns a new, empty search in the table whose search string's directory
// part is `dirLength` bytes long, never null; ends the program when memory
// runs out.
Search* AddSearch(size_t dirLength);

// Makes `search` the search of the directory `name` (a name in the
// snapshot of `parent`, which returned it), reopenable through it.
void LinkToParent(Search* search, Search* parent, const char* name);

// Closes, frees and forgets `search`. A parent that gave up its descriptor
// gets it back through the directory's "..", checked to be the same one.
void EndSearch(Search* search);

// Stores `search`'s handle in the record's reserved bytes, with the place
// of the entry the record holds.
void StoreHandle(const Search* search, size_t place, FindRecord* record);

// Stores the mask of the search in the handle's spare byte; MaskOfRecord
// reads it back.
void StoreMask(FindRecord* record, unsigned mask);
unsigned MaskOfRecord(const FindRecord* record);

// Returns the live search whose handle `record` holds, or null.
Search* SearchOfRecord(const FindRecord* record);

// Returns the live search whose handle `found` holds and sets `*name` to
// the name of the entry it returned there (in its snapshot); null when
// the record names no live search's entry.
Search* SearchOfEntry(const FindRecord* found, const char** name);

// Returns nonzero when `found` holds the entry `search` returned last.
int IsLastReturned(const Search* search, const FindRecord* found);

// Returns a record whose handle says that its entry's deletion was handed
// on and failed: no search of it is live any more, and nothing is to be
// done with it but report it (see unlink_pool.h).
void StoreHandedOn(FindRecord* record);

// Returns nonzero when `record` is one StoreHandedOn filled.
int IsHandedOn(const FindRecord* record);

// Returns the path of the deepest live search's directory, as the walk
// spells it (its typed directory and a backslash and a name for each level
// below), NUL-terminated, or null when there is none. Built at each call,
// in a buffer of its own: the status line asks a few times a second.
const char* DeepestSearchDir();

// Returns the search's directory descriptor, reopening it by name through
// its parents when it was given up; -1, with the reason noted, when it
// cannot: ENOENT when that directory was replaced (gone), the system's
// error when it is there but out of reach.
int SearchFd(Search* search);

// Hands `fd` (the search's open directory) to `search`, then fits the budget.
void SetSearchFd(Search* search, int fd);

// Gives up descriptors of other searches until the live ones fit the
// budget; `keep` keeps its own.
void FitDescriptorBudget(const Search* keep);

#endif  // ZORV_PLATFORM_POSIX_ENTRIES_SEARCH_TABLE_H_
