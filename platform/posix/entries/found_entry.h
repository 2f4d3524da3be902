// The host entry of the record a live search returned, or of a typed path.
#ifndef ZORV_PLATFORM_POSIX_ENTRIES_FOUND_ENTRY_H_
#define ZORV_PLATFORM_POSIX_ENTRIES_FOUND_ENTRY_H_

#include "platform/dos_services.h"
#include "platform/posix/entries/host_entry.h"

// Returns 1 and fills `entry` for the entry the record `found` holds, in
// the directory its search holds open (reopened if it gave its descriptor
// back); 0 with the reason noted when that search is no longer live or its
// directory cannot be had again (ENOENT: gone).
int EntryOfRecord(const FindRecord* found, HostEntry* entry);

// EntryOfRecord for `found`, ResolvePath for `path` without one.
inline int FindEntry(const char* path, const FindRecord* found, HostEntry* entry) {
  return found != nullptr ? EntryOfRecord(found, entry) : ResolvePath(path, entry);
}

#endif  // ZORV_PLATFORM_POSIX_ENTRIES_FOUND_ENTRY_H_
