// Why the last host service failed, kept for the report of what stays: an
// errno value, or one of the host's own reasons below.
#ifndef ZORV_PLATFORM_POSIX_NAMES_HOST_FAILURE_H_
#define ZORV_PLATFORM_POSIX_NAMES_HOST_FAILURE_H_

#include <stddef.h>

// Two or more entries differ from the name only in case.
const int kAmbiguousName = -1;
// The drive letter is not mapped to a directory.
const int kUnmappedDrive = -2;
// The directory is the root of another mount, which the walk never enters.
const int kMountPoint = -3;
// The directory is a drive's root, which only that drive's question empties.
const int kDriveRoot = -4;

// Records `reason` as the last failure; 0 forgets it.
void NoteFailure(int reason);

// Records `error` from reading a directory's names to match a name in it,
// for the caller that knows which directory of its path that was to place
// (PlaceListingFailure). A directory already gone (ENOENT) is just gone.
void NoteListingFailure(int error);

// When the last failure is a NoteListingFailure, makes it say that the
// directory is the one the first `namesAbove` names of the path lead to
// (0: the drive's root), so that the report names that directory, not the
// path below it that could not be reached.
void PlaceListingFailure(size_t namesAbove);

// Returns the system's reason that `reason` (from LastFailure) carries, and
// in `*namesAbove` how many names of the path lead to the directory that
// could not be read, or kNotPlaced.
int ReasonError(int reason, size_t* namesAbove);
const size_t kNotPlaced = static_cast<size_t>(-1);

// Records errno as the last failure and returns nonzero when it says the
// entry is gone (another process deleted it), which is no failure.
int NoteErrnoIsGone();

// Returns nonzero when the last failure says the entry is gone.
int LastFailureIsGone();

#endif  // ZORV_PLATFORM_POSIX_NAMES_HOST_FAILURE_H_
