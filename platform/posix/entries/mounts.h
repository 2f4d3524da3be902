// Mount boundaries on the host. The walk never crosses into another mount,
// bind mounts included: the device number alone cannot tell a bind mount
// of a directory on the same file system, the mount ID can.
#ifndef ZORV_PLATFORM_POSIX_ENTRIES_MOUNTS_H_
#define ZORV_PLATFORM_POSIX_ENTRIES_MOUNTS_H_

// Returns nonzero when the directory open as `childFd` is on another mount
// than the directory open as `parentFd` (its parent), or when that cannot
// be told. Both are open descriptors, so nothing can be swapped in between.
int OnOtherMount(int parentFd, int childFd);

// Returns 1 when the entry `name` of the directory `dirFd` (never followed
// if a link) is the root of another mount, 0 when it is not, and -1 with
// errno set when it cannot be looked at (it may have gone meanwhile).
int IsMountPointIn(int dirFd, const char* name);

// Says once on standard error that mounts cannot be told apart here (statx
// refused with `error`, and no other way to a mount ID), so no
// subdirectory is entered.
void ReportMountsUnknown(int error);

#endif  // ZORV_PLATFORM_POSIX_ENTRIES_MOUNTS_H_
