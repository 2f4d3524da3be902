// Mount boundaries on the host. The walk never crosses into another mount,
// bind mounts included: the device number alone cannot tell a bind mount
// of a directory on the same file system, the mount ID can.
#ifndef ZORV_PLATFORM_POSIX_NAMES_MOUNTS_H_
#define ZORV_PLATFORM_POSIX_NAMES_MOUNTS_H_

#include <sys/stat.h>

// Returns nonzero when the directory open as `childFd`, opened by its name
// in the directory open as `parentFd`, is on another mount than that one,
// or when that cannot be told. Both are open descriptors, so nothing can be
// swapped in between.
int OnOtherMount(int parentFd, int childFd);

// What one look at an entry tells: its type and mode, device and inode in
// `st` (nothing else of it is filled), and whether it is a mount's root.
struct EntryLook {
  struct stat st;
  int mountKnown;  // the look told whether the entry is a mount's root
  int mountRoot;
};

// Returns 0 and fills `look` for the entry `name` of the directory `dirFd`,
// never followed if a link; -1 with errno set when it cannot be looked at.
int LookAtEntry(int dirFd, const char* name, EntryLook* look);

// OnOtherMount for `childFd` when `look` is LookAtEntry(childFd, "."),
// which mostly answers alone.
int IsOnOtherMount(int parentFd, int childFd, const EntryLook& look);

// Returns 1 when the entry `name` of `dirFd`, which `look` describes, is
// the root of another mount, 0 when it is not, and -1 with errno set when
// that cannot be told (it may have gone meanwhile).
int IsMountPointIn(int dirFd, const char* name, const EntryLook& look);

// Says once on standard error that mounts cannot be told apart here (statx
// refused with `error`, and no other way to a mount ID), so no
// subdirectory is entered.
void ReportMountsUnknown(int error);

#endif  // ZORV_PLATFORM_POSIX_NAMES_MOUNTS_H_
