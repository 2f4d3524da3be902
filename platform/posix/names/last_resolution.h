// The last walk of a path from its drive root, kept with the directories on
// its way open, so that the next service on the same path (a listed
// directory is looked up four or five times a run) costs a check of each
// name on the way instead of a walk.
#ifndef ZORV_PLATFORM_POSIX_NAMES_LAST_RESOLUTION_H_
#define ZORV_PLATFORM_POSIX_NAMES_LAST_RESOLUTION_H_

#include "platform/posix/names/host_path.h"

// Returns 1, the holding directory in `*holderFd` (the root, or a kept
// descriptor lent until ReturnHolder), the last name's actual spelling in
// `leafName` and in `*leafSet` the serial of the kept name set that chose
// it (0 when none did), when `path` is the one kept for the root `rootFd`
// and every name on it still stands: each name chosen as a fresh lookup
// would choose it now, and each directory on the way still the one its
// name names. Returns 0 otherwise.
int ReuseResolution(const char* path, int rootFd, int* holderFd, char* leafName, unsigned* leafSet);

// Like ReuseResolution for a `path` (its `names`, `count` of them) that
// differs from the kept one in its last name only: the kept directories
// are checked, and the last name looked up in the holder. Returns 1 as
// ReuseResolution does, -1 when that lookup found no such entry (the reason
// noted), 0 when the kept walk does not serve.
int ReuseDirectory(const char* path, char* const* names, size_t count, int rootFd, int* holderFd,
                   char* leafName, unsigned* leafSet);

// Keeps the walk `trace` of `path` (its `names`) from `rootFd`, taking its
// descriptors, when every name in it can be checked later. Returns 1 when
// kept: the holder is then lent until ReturnHolder. Returns 0 when not:
// `trace` is left as it was.
int KeepResolution(const char* path, char* const* names, int rootFd, WalkTrace* trace);

// Gives back a holder that ReuseResolution or KeepResolution lent.
void ReturnHolder();

#endif  // ZORV_PLATFORM_POSIX_NAMES_LAST_RESOLUTION_H_
