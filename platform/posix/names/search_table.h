// The live directory searches. Each keeps its directory's descriptor, so a
// path below it (the walk's next file or subdirectory) is resolved from
// that descriptor in O(1) system calls instead of from the drive root.
//
// Searches nest as the walk does, so their directory strings are kept in
// one shared chain: each search's string is a prefix of the deepest one's,
// and a search keeps only its length, never a copy. A search started for a
// directory outside the chain keeps no string at all; paths below it are
// then resolved from the drive root, which is slower but just as exact.
#ifndef ZORV_PLATFORM_POSIX_NAMES_SEARCH_TABLE_H_
#define ZORV_PLATFORM_POSIX_NAMES_SEARCH_TABLE_H_

#include <stddef.h>
#include <stdint.h>
#include <sys/stat.h>
#include <sys/types.h>

#include "platform/dos_services.h"

struct Search {
  unsigned serial;        // matches the handle in the caller's FindRecord
  uint32_t slot;          // its index in the table
  int fd;                 // -1 while given up to stay within the budget
  int inChain;            // the chain's first dirLength bytes are its directory
  int leadMayPair;        // its directory may end in a lead byte that a
                          // backslash after it would pair with
  size_t dirLength;       // the directory part of the search, as given
  size_t nameStart;       // with a parent: its name there is the chain's bytes
                          // from here to dirLength
  Search* parent;         // the search this one's directory was found in by one
  uint32_t parentSlot;    // name, or null; reopening goes through it. Its
  unsigned parentSerial;  // slot and serial tell whether it is still live
  dev_t dev;              // identity checked when the descriptor is reopened
  ino_t ino;
  char* snapshot;  // owned records: type byte, name, NUL
  size_t snapshotUsed;
  size_t snapshotCapacity;
  size_t cursor;         // offset of the next record to return
  size_t recordsAfter;   // how many records there are from `cursor` on
  const char* lastName;  // the name last returned, inside `snapshot`
  int lastModeKnown;     // lastMode is the file type and mode of lastName
  mode_t lastMode;       // (owner bits all set where only the type was read)
};

// Returns a new, empty search in the table for the directory `dir` (its
// first `dirLength` bytes; dir[dirLength] is the separator that ended it,
// or the pattern after "X:"), never null; ends the program when memory
// runs out. The directory joins the chain when the deepest search there is
// a prefix of it, or when the chain is empty. The caller may know that the
// first `shared` bytes of `dir` are the chain's (0 when it does not).
Search* AddSearch(const char* dir, size_t dirLength, size_t shared);

// Returns the directory string of `search`, NUL-terminated, while it is
// the deepest search in the chain; null otherwise.
const char* DeepestChainDir(const Search* search);

// Returns the directory string of the deepest search in the chain,
// NUL-terminated, or null when the chain is empty.
const char* InnermostChainDir();

// Makes `search` reopenable through `parent`, the live search whose entry
// `name` it is, when the chain holds that name right after the parent's
// directory. Returns nonzero when it was linked.
int LinkToParent(Search* search, Search* parent, const char* name);

// Closes, frees and forgets `search`. A parent that gave up its descriptor
// gets it back through the directory's "..", checked to be the same one.
void EndSearch(Search* search);

// Stores `search`'s handle in the record's reserved bytes.
void StoreHandle(const Search* search, FindRecord* record);

// Returns the live search whose handle `record` holds, or null.
Search* SearchOfRecord(const FindRecord* record);

// Returns the deepest live search whose directory string is a proper prefix
// of `path` ending at a separator, with `*rest` set to the text after it;
// null when none. Paths whose rest holds "." or ".." are not matched.
Search* SearchHolding(const char* path, const char** rest);

// Returns the offset in `spec` from which a scan for its last separator
// may start: the end of the deepest chain directory `spec` begins with,
// where a separator follows, so `spec` shares that many bytes with the
// chain; else 2 (after "X:"). Sets `*length` to the length of `spec`,
// measured in the same pass.
size_t ScanStartBelowChain(const char* spec, size_t* length);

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

// Ends the program with the core's out-of-memory message.
[[noreturn]] void OutOfMemory();

#endif  // ZORV_PLATFORM_POSIX_NAMES_SEARCH_TABLE_H_
