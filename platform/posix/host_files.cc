// The services that act on one named entry: attributes, deletion, removal
// and the drive-root test. Entries the walk's search just returned reuse
// its descriptor and what it learnt of their type.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos_services.h"
#include "platform/posix/drive_map.h"
#include "platform/posix/host_attributes.h"
#include "platform/posix/host_entry.h"
#include "platform/posix/mounts.h"

// Returns 0 and the entry's current type and mode; nonzero when it is gone.
static int StatEntry(const HostEntry& entry, struct stat* st) {
  if (entry.isRoot) return fstat(entry.dirFd, st);
  return fstatat(entry.dirFd, entry.name, st, AT_SYMLINK_NOFOLLOW);
}

int GetAttributes(const char* path, unsigned* attr) {
  HostEntry entry;
  if (!ResolvePath(path, &entry)) return 1;
  struct stat st;
  int failed = StatEntry(entry, &st) != 0;
  // A root is never hidden, whatever the host calls it.
  if (!failed) *attr = entry.isRoot ? kAttrDirectory : AttributesOf(st.st_mode, entry.name);
  ReleaseEntry(&entry);
  return failed;
}

// Only the owner write bit can change: the hidden bit is the name, the
// others are the entry's type. A root is outside every named tree.
int SetAttributes(const char* path, unsigned attr) {
  HostEntry entry;
  if (!ResolvePath(path, &entry)) return 1;
  int failed = 0;
  if (!entry.isRoot) {
    failed = SetOwnerWriteBit(entry.dirFd, entry.name, (attr & kAttrReadOnly) != 0);
    ForgetCachedMode(&entry);
  }
  ReleaseEntry(&entry);
  return failed;
}

int DeleteFile(const char* path) {
  HostEntry entry;
  if (!ResolvePath(path, &entry)) return 1;
  int failed = entry.isRoot;
  if (!failed) {
    struct stat st;
    if (entry.isLastReturned && entry.search->lastModeKnown) {
      st.st_mode = entry.search->lastMode;
    } else if (StatEntry(entry, &st) != 0) {
      failed = 1;
    }
    // As on DOS; and unlinkat without AT_REMOVEDIR never removes a directory
    // even if one took the file's place since the look above.
    if (!failed && (S_ISDIR(st.st_mode) || (AttributesOf(st.st_mode, "") & kAttrReadOnly))) {
      failed = 1;
    }
    if (!failed) failed = unlinkat(entry.dirFd, entry.name, 0) != 0;
    ForgetCachedMode(&entry);
  }
  ReleaseEntry(&entry);
  return failed;
}

int RemoveDirectory(const char* path) {
  HostEntry entry;
  if (!ResolvePath(path, &entry)) return 1;
  struct stat st;
  int failed = entry.isRoot || StatEntry(entry, &st) != 0;
  // Any drive's root (another drive may be mapped below this one), the
  // directory zorv runs in and the root of any mount stay; a link is never
  // a directory here.
  if (!failed) {
    failed = !S_ISDIR(st.st_mode) || IsMappedRoot(st.st_dev, st.st_ino) ||
             IsStartDirectory(st.st_dev, st.st_ino) || IsMountPointIn(entry.dirFd, entry.name);
  }
  if (!failed) failed = unlinkat(entry.dirFd, entry.name, AT_REMOVEDIR) != 0;
  ReleaseEntry(&entry);
  return failed;
}

int IsDriveRoot(const char* path) {
  HostEntry entry;
  if (!ResolvePath(path, &entry)) return 0;
  struct stat st;
  int root = entry.isRoot || (StatEntry(entry, &st) == 0 && S_ISDIR(st.st_mode) &&
                              IsMappedRoot(st.st_dev, st.st_ino));
  ReleaseEntry(&entry);
  return root;
}
