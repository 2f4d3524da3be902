#include "platform/posix/names/kept_way.h"

#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>

#include "platform/dos_services.h"
#include "platform/posix/console/key_wait.h"
#include "platform/posix/names/descriptors.h"
#include "platform/posix/system_calls.h"

namespace {

// Listed directories mostly lie a level or two below their drive's root.
const size_t kMaxKeptNames = 4;

struct Level {
  int fd;
  dev_t dev;
  ino_t ino;
  char name[kMaxNameLength + 1];
};

Level levels[kMaxKeptNames];
size_t keptCount = 0;
int keptRoot = -1;
int lent = 0;
// The kept levels were checked since zorv last acted or waited (kept_way.h).
int checked = 0;
unsigned epoch = 0;

void DropFrom(size_t from) {
  if (keptCount > from) ++epoch;
  while (keptCount > from) SysClose(levels[--keptCount].fd);
}

// Closes every kept directory unless one is lent; returns nonzero when it
// closed any.
int ReleaseKept() {
  if (lent > 0 || keptCount == 0) return 0;
  DropFrom(0);
  return 1;
}

// Returns nonzero when `level`'s name in `parentFd` still leads, not
// through a link, to the very directory it holds.
int StillLeads(int parentFd, const Level& level) {
  struct stat st;
  return SysFstatat(parentFd, level.name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) &&
         st.st_dev == level.dev && st.st_ino == level.ino;
}

// Opens and keeps the directory `name` of `parentFd` as level `index`.
int Keep(size_t index, int parentFd, const char* name) {
  if (strlen(name) > static_cast<size_t>(kMaxNameLength) || strchr(name, '/') != nullptr) return 0;
  int fd = OpenDirectoryAt(parentFd, name);
  if (fd < 0) return 0;
  struct stat st;
  if (SysFstat(fd, &st) != 0) {
    SysClose(fd);
    return 0;
  }
  Level& level = levels[index];
  level.fd = fd;
  level.dev = st.st_dev;
  level.ino = st.st_ino;
  strcpy(level.name, name);
  keptCount = index + 1;
  ++epoch;
  return 1;
}

}  // namespace

int KeptWayTo(int rootFd, char* const* names, size_t count) {
  if (count == 0 || count > kMaxKeptNames || lent > 0) return -1;
  // Kept descriptors are the first to go when the process runs out.
  SetKeptDescriptorSource(ReleaseKept);
  // What was checked holds no longer once zorv has waited for a key.
  SetBeforeKeyWait(RecheckKeptWay);
  if (rootFd != keptRoot) {
    DropFrom(0);
    keptRoot = rootFd;
  }
  size_t i = 0;
  while (i < keptCount && i < count && strcmp(levels[i].name, names[i]) == 0 &&
         (checked || StillLeads(i == 0 ? rootFd : levels[i - 1].fd, levels[i]))) {
    ++i;
  }
  DropFrom(i);
  while (i < count && Keep(i, i == 0 ? rootFd : levels[i - 1].fd, names[i])) ++i;
  if (i < count) {
    checked = 0;
    return -1;
  }
  checked = 1;
  ++lent;
  return levels[count - 1].fd;
}

int LendKeptWayAgain(int fd, unsigned lentIn) {
  if (lent > 0 || lentIn != epoch || !checked) return 0;
  for (size_t i = 0; i < keptCount; ++i) {
    if (levels[i].fd != fd) continue;
    ++lent;
    return 1;
  }
  return 0;
}

void ReturnKeptWay() {
  if (lent > 0) --lent;
}

void RecheckKeptWay() {
  checked = 0;
  ++epoch;
}

unsigned KeptWayEpoch() { return epoch; }

void ForgetKeptWay() { ReleaseKept(); }
