#include "platform/posix/host_attributes.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos_services.h"

unsigned AttributesOf(mode_t mode, const char* name) {
  unsigned attr = 0;
  if (S_ISDIR(mode)) {
    attr |= kAttrDirectory;
  } else {
    attr |= kAttrArchive;
    if (!S_ISREG(mode) && !S_ISLNK(mode)) attr |= kAttrSystem;
  }
  if (!S_ISLNK(mode) && (mode & S_IWUSR) == 0) attr |= kAttrReadOnly;
  if (name[0] == '.') attr |= kAttrHidden;
  return attr;
}

static mode_t WithWriteBit(mode_t mode, int readOnly) {
  mode_t permissions = mode & 07777;
  return readOnly ? (permissions & ~S_IWUSR) : (permissions | S_IWUSR);
}

#ifdef O_PATH
// Linux's fchmodat ignores AT_SYMLINK_NOFOLLOW, so the entry is pinned with
// O_PATH (which opens nothing for I/O), its type checked on that very
// inode, and the mode changed through the descriptor's /proc link.
int SetOwnerWriteBit(int dirFd, const char* name, int readOnly) {
  int fd = openat(dirFd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return 1;
  struct stat st;
  int failed = fstat(fd, &st) != 0;
  if (!failed && !S_ISLNK(st.st_mode)) {
    mode_t wanted = WithWriteBit(st.st_mode, readOnly);
    if (wanted != (st.st_mode & 07777)) {
      char procPath[40];
      snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", fd);
      failed = chmod(procPath, wanted) != 0;
    }
  }
  close(fd);
  return failed;
}
#else
// Hosts without O_PATH honour AT_SYMLINK_NOFOLLOW (a link's own mode).
int SetOwnerWriteBit(int dirFd, const char* name, int readOnly) {
  struct stat st;
  if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return 1;
  if (S_ISLNK(st.st_mode)) return 0;
  mode_t wanted = WithWriteBit(st.st_mode, readOnly);
  if (wanted == (st.st_mode & 07777)) return 0;
  return fchmodat(dirFd, name, wanted, AT_SYMLINK_NOFOLLOW) != 0;
}
#endif
