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

// The kept way: the directories from a root down, and what vouches for them.
struct {
  Level levels[kMaxKeptNames];
  size_t keptCount;
  int keptRoot;
  int lent;
  // The kept levels were checked since zorv last acted or waited (kept_way.h).
  int checked;
  unsigned epoch;
} way = {{}, 0, -1, 0, 0, 0};

void DropFrom(size_t from) {
  if (way.keptCount > from) ++way.epoch;
  while (way.keptCount > from) SysClose(way.levels[--way.keptCount].fd);
}

// Closes every kept directory unless one is lent; returns nonzero when it
// closed any.
int ReleaseKept() {
  if (way.lent > 0 || way.keptCount == 0) return 0;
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
  Level& level = way.levels[index];
  level.fd = fd;
  level.dev = st.st_dev;
  level.ino = st.st_ino;
  strcpy(level.name, name);
  way.keptCount = index + 1;
  ++way.epoch;
  return 1;
}

}  // namespace

int KeptWayTo(int rootFd, char* const* names, size_t count) {
  if (count == 0 || count > kMaxKeptNames || way.lent > 0) return -1;
  // Kept descriptors are the first to go when the process runs out.
  SetKeptDescriptorSource(ReleaseKept);
  // What was checked holds no longer once zorv has waited for a key.
  SetBeforeKeyWait(RecheckKeptWay);
  if (rootFd != way.keptRoot) {
    DropFrom(0);
    way.keptRoot = rootFd;
  }
  size_t i = 0;
  while (i < way.keptCount && i < count && strcmp(way.levels[i].name, names[i]) == 0 &&
         (way.checked || StillLeads(i == 0 ? rootFd : way.levels[i - 1].fd, way.levels[i]))) {
    ++i;
  }
  DropFrom(i);
  while (i < count && Keep(i, i == 0 ? rootFd : way.levels[i - 1].fd, names[i])) ++i;
  if (i < count) {
    way.checked = 0;
    return -1;
  }
  way.checked = 1;
  ++way.lent;
  return way.levels[count - 1].fd;
}

int LendKeptWayAgain(int fd, unsigned lentIn) {
  if (way.lent > 0 || lentIn != way.epoch || !way.checked) return 0;
  for (size_t i = 0; i < way.keptCount; ++i) {
    if (way.levels[i].fd != fd) continue;
    ++way.lent;
    return 1;
  }
  return 0;
}

void ReturnKeptWay() {
  if (way.lent > 0) --way.lent;
}

void RecheckKeptWay() {
  way.checked = 0;
  ++way.epoch;
}

unsigned KeptWayEpoch() { return way.epoch; }

void ForgetKeptWay() { ReleaseKept(); }
