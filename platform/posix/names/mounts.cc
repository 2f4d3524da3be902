#include "platform/posix/names/mounts.h"

#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/posix/names/descriptors.h"
#include "platform/posix/system_calls.h"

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

// Returns nonzero when statx's failure says it is refused or unknown here
// (a seccomp profile, an old kernel), not that the entry cannot be seen.
int StatxRefused(int error) { return error == EPERM || error == ENOSYS || error == EINVAL; }

// Returns the mount ID /proc/self/fdinfo gives for `fd`, or -1.
long FdinfoMountId(int fd) {
  char path[48];
  snprintf(path, sizeof path, "/proc/self/fdinfo/%d", fd);
  int info = NewDescriptor([&] { return SysOpenat(AT_FDCWD, path, O_RDONLY | O_CLOEXEC); });
  if (info < 0) return -1;
  char text[512];
  ssize_t got = SysRead(info, text, sizeof text - 1);
  SysClose(info);
  if (got <= 0) return -1;
  text[got] = '\0';
  const char* field = strstr(text, "\nmnt_id:");
  if (field == nullptr) return -1;
  char* end;
  long id = strtol(field + 8, &end, 10);
  return end == field + 8 ? -1 : id;
}

// Returns the mount ID of `name` in `dirFd` (AT_EMPTY_PATH in `flags`: of
// the descriptor itself) without statx: from name_to_handle_at, which tells
// it even when the handle itself does not fit, else from fdinfo; -1 when
// neither can.
long MountIdWithoutStatx(int dirFd, const char* name, int flags) {
  struct {
    struct file_handle head;
    unsigned char bytes[MAX_HANDLE_SZ];
  } handle;
  handle.head.handle_bytes = MAX_HANDLE_SZ;
  int id;
  int result = SysNameToHandleAt(dirFd, name, &handle.head, &id, flags & AT_EMPTY_PATH);
  if (result == 0 || errno == EOVERFLOW) return id;
  if (flags & AT_EMPTY_PATH) return FdinfoMountId(dirFd);
  int fd = NewDescriptor([&] { return SysOpenat(dirFd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC); });
  if (fd < 0) return -1;
  long found = FdinfoMountId(fd);
  SysClose(fd);
  return found;
}

// LookAt without statx: the device and the mount ID by other means. Without
// a mount ID a bind mount cannot be told, so nothing can be looked at.
int LookWithoutStatx(int dirFd, const char* name, int flags, int statxError, MountFacts* facts) {
  struct stat st;
  if (SysFstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW | (flags & AT_EMPTY_PATH)) != 0) return 0;
  long id = MountIdWithoutStatx(dirFd, name, flags);
  if (id < 0) {
    ReportMountsUnknown(statxError);
    errno = statxError;
    return 0;
  }
  facts->haveId = 1;
  facts->id = static_cast<uint64_t>(id);
  facts->rootKnown = 0;
  facts->isRoot = 0;
  facts->dev = st.st_dev;
  return 1;
}

// An entry is looked at where it is: never followed, never mounted.
const int kLookFlags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC;

// Returns 1 and fills `facts` for `name` in `dirFd` ("" with AT_EMPTY_PATH
// for the descriptor itself); 0 when it cannot be looked at.
int LookAt(int dirFd, const char* name, int flags, MountFacts* facts) {
  struct statx info;
  flags |= kLookFlags;
  if (SysStatx(dirFd, name, flags, STATX_MNT_ID, &info) != 0) {
    if (!StatxRefused(errno)) return 0;
    return LookWithoutStatx(dirFd, name, flags, errno, facts);
  }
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

// A name looked up in a directory leads onto another mount only at that
// mount's root. Where the kernel says whether an entry is a mount's root,
// that answers for an entry reached by its name, and its parent need not
// be looked at.
int OnOtherMount(int parentFd, int childFd) {
  MountFacts parent, child;
  if (!LookAt(childFd, "", AT_EMPTY_PATH, &child)) return 1;
  if (child.rootKnown) return child.isRoot;
  if (!LookAt(parentFd, "", AT_EMPTY_PATH, &parent)) return 1;
  return Differ(parent, child);
}

int LookAtEntry(int dirFd, const char* name, EntryLook* look) {
  memset(&look->st, 0, sizeof look->st);
  look->mountKnown = 0;
  look->mountRoot = 0;
  const unsigned wanted = STATX_TYPE | STATX_MODE | STATX_INO;
  struct statx info;
  if (SysStatx(dirFd, name, kLookFlags, wanted | STATX_MNT_ID, &info) == 0) {
    if ((info.stx_mask & wanted) == wanted) {
      look->st.st_mode = info.stx_mode;
      look->st.st_ino = info.stx_ino;
      look->st.st_dev = makedev(info.stx_dev_major, info.stx_dev_minor);
      look->mountKnown = (info.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0;
      look->mountRoot = (info.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
      return 0;
    }
  } else if (!StatxRefused(errno)) {
    return -1;
  }
  // statx is refused here, or told too little: the entry's own stat, and
  // its mount asked apart.
  return SysFstatat(dirFd, name, &look->st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : -1;
}

int IsOnOtherMount(int parentFd, int childFd, const EntryLook& look) {
  if (look.mountKnown) return look.mountRoot;
  return OnOtherMount(parentFd, childFd);
}

int IsMountPointIn(int dirFd, const char* name, const EntryLook& look) {
  if (look.mountKnown) return look.mountRoot;
  MountFacts parent, child;
  if (!LookAt(dirFd, "", AT_EMPTY_PATH, &parent)) return -1;
  if (!LookAt(dirFd, name, 0, &child)) return -1;
  return Differ(parent, child) ? 1 : 0;
}
