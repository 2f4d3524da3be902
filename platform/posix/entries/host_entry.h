// Turning a typed DOS-style path, or the record of the search that returned
// an entry, into the host entry the services act on: the directory that
// holds it and its name there, or a drive's root itself.
#ifndef ZORV_PLATFORM_POSIX_ENTRIES_HOST_ENTRY_H_
#define ZORV_PLATFORM_POSIX_ENTRIES_HOST_ENTRY_H_

#include "platform/dos_services.h"
#include "platform/posix/entries/mounts.h"
#include "platform/posix/names/search_table.h"

struct HostEntry {
  int dirFd;      // the holding directory; for a root, the root itself
  int ownsDirFd;  // ReleaseEntry closes dirFd
  int isRoot;     // the path is a drive's root; `name` is "."
  char name[kMaxNameLength + 1];
  Search* search;       // the live search whose entry it is (EntryOfRecord), or null
  int isLastReturned;   // the entry is the one that search returned last
  int lentHolder;       // dirFd is the kept walk's (last_resolution.h), lent
  unsigned nameSet;     // the kept name set that chose `name` in dirFd, or 0
  unsigned mountEpoch;  // MountEpoch() once resolved, before any look at it
};

// Returns 1 and fills `entry` for the typed `path`; 0 when its drive is not
// mapped or it names nothing (missing, ambiguous, above the root, through
// a file).
int ResolvePath(const char* path, HostEntry* entry);

// Returns 1 and fills `entry` for the entry the record `found` holds, in
// the directory its search holds open (reopened if it gave its descriptor
// back); 0 with the reason noted when that search is no longer live or its
// directory cannot be had again (ENOENT: gone).
int EntryOfRecord(const FindRecord* found, HostEntry* entry);

// EntryOfRecord for `found`, ResolvePath for `path` without one.
inline int FindEntry(const char* path, const FindRecord* found, HostEntry* entry) {
  return found != nullptr ? EntryOfRecord(found, entry) : ResolvePath(path, entry);
}

// Closes what ResolvePath opened.
void ReleaseEntry(HostEntry* entry);

// Forgets what `entry`'s search knew about the entry's type and mode.
void ForgetCachedMode(HostEntry* entry);

// Returns 0 and fills `look` for the entry (not a root), never followed if
// a link; -1 with errno set when it cannot be looked at. A look an earlier
// service kept of the same name serves while the kernel vouches for it
// (name_sets.h), when `needMount` one that told whether it is a mount's
// root; a new look is kept in its turn.
int LookAtResolved(const HostEntry& entry, EntryLook* look, int needMount);

// Keeps `look`, made of the entry since it was resolved, for the next
// service on the same name.
void KeepResolvedLook(const HostEntry& entry, const EntryLook& look);

#endif  // ZORV_PLATFORM_POSIX_ENTRIES_HOST_ENTRY_H_
