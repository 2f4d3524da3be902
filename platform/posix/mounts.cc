#include "platform/posix/mounts.h"

#include <fcntl.h>
#include <stdint.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

// What one statx call tells about the mount an entry is on, by the best
// means the kernel offers: the mount ID (Linux 5.8), else the mount-root
// attribute (5.8 too, on some file systems only), else the device.
struct MountFacts {
  int haveId;
  uint64_t id;
  int rootKnown;
  int isRoot;
  dev_t dev;
};

// Returns 1 and fills `facts` for `name` in `dirFd` ("" with AT_EMPTY_PATH
// for the descriptor itself); 0 when it cannot be looked at.
int LookAt(int dirFd, const char* name, int flags, MountFacts* facts) {
  struct statx info;
  flags |= AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC;
  if (statx(dirFd, name, flags, STATX_MNT_ID, &info) != 0) return 0;
  facts->haveId = (info.stx_mask & STATX_MNT_ID) != 0;
  facts->id = info.stx_mnt_id;
  facts->rootKnown = (info.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0;
  facts->isRoot = (info.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
  facts->dev = makedev(info.stx_dev_major, info.stx_dev_minor);
  return 1;
}

// Returns nonzero when `child`, an entry of the directory `parent`
// describes, is on another mount.
int Differ(const MountFacts& parent, const MountFacts& child) {
  if (parent.haveId && child.haveId) return parent.id != child.id;
  if (child.rootKnown) return child.isRoot;
  return parent.dev != child.dev;
}

}  // namespace

int OnOtherMount(int parentFd, int childFd) {
  MountFacts parent, child;
  if (!LookAt(parentFd, "", AT_EMPTY_PATH, &parent)) return 1;
  if (!LookAt(childFd, "", AT_EMPTY_PATH, &child)) return 1;
  return Differ(parent, child);
}

int IsMountPointIn(int dirFd, const char* name) {
  MountFacts parent, child;
  if (!LookAt(dirFd, "", AT_EMPTY_PATH, &parent)) return -1;
  if (!LookAt(dirFd, name, 0, &child)) return -1;
  return Differ(parent, child) ? 1 : 0;
}
