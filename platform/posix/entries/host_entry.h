// Turning a typed DOS-style path, or the record of the search that returned
// an entry, into the host entry the services act on: the directory that
// holds it and its name there, or a drive's root itself.
#ifndef ZORV_PLATFORM_POSIX_ENTRIES_HOST_ENTRY_H_
#define ZORV_PLATFORM_POSIX_ENTRIES_HOST_ENTRY_H_

#include "platform/dos_services.h"
#include "platform/posix/entries/search_table.h"
#include "platform/posix/names/mounts.h"

struct HostEntry {
  int dirFd;      // the holding directory; for a root, the root itself
  int ownsDirFd;  // ReleaseEntry closes dirFd
  int isRoot;     // the path is a drive's root; `name` is "."
  char name[kMaxNameLength + 1];
  Search* search;      // the live search whose entry it is (found_entry.h), or null
  int isLastReturned;  // the entry is the one that search returned last
  int lentWay;         // dirFd is the kept way's (kept_way.h), lent
  int looked;          // `look` is the look that found `name`, in this call
  EntryLook look;
};

// Returns 1 and fills `entry` for the typed `path`; 0 when its drive is not
// mapped or it names nothing (missing, ambiguous, above the root, through
// a file or a link). It is resolved afresh from its drive's root at every
// call, each name as spelt where it exists (MatchName), so every call sees
// what is there now; it may lead through mounts, as the drive's own
// directory may be one.
int ResolvePath(const char* path, HostEntry* entry);

// Returns the typed directory `path` opened (a new descriptor), when its
// holder is its drive's root or lies on the kept way and its last name is
// a directory spelt exactly so there: the open is the look that finds it,
// so the name is not looked at first. -1, noting nothing, otherwise; the
// caller then resolves the path as usual, which says why.
int OpenTypedDirectoryAsSpelt(const char* path);

// Empties `entry`: nothing found, nothing held.
void StartEntry(HostEntry* entry);

// Closes what ResolvePath opened.
void ReleaseEntry(HostEntry* entry);

// Forgets what `entry`'s search knew about the entry's type and mode.
void ForgetCachedMode(HostEntry* entry);

// Returns 0 and fills `look` for the entry (not a root), never followed if
// a link; -1 with errno set when it cannot be looked at.
int LookAtResolved(const HostEntry& entry, EntryLook* look);

#endif  // ZORV_PLATFORM_POSIX_ENTRIES_HOST_ENTRY_H_
