// Why the last host service failed, kept for the report of what stays: an
// errno value, or one of the host's own reasons below.
#ifndef ZORV_PLATFORM_POSIX_ENTRIES_HOST_FAILURE_H_
#define ZORV_PLATFORM_POSIX_ENTRIES_HOST_FAILURE_H_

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

// Records errno as the last failure and returns nonzero when it says the
// entry is gone (another process deleted it), which is no failure.
int NoteErrnoIsGone();

// Returns nonzero when the last failure says the entry is gone.
int LastFailureIsGone();

#endif  // ZORV_PLATFORM_POSIX_ENTRIES_HOST_FAILURE_H_
