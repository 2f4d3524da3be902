#include "platform/posix/entries/host_entry.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

#include "platform/posix/names/descriptors.h"
#include "platform/posix/names/drive_map.h"
#include "platform/posix/names/host_failure.h"
#include "platform/posix/names/host_path.h"
#include "platform/posix/names/kept_way.h"
#include "platform/posix/system_calls.h"

void StartEntry(HostEntry* entry) {
  entry->dirFd = -1;
  entry->ownsDirFd = 0;
  entry->isRoot = 0;
  entry->name[0] = '\0';
  entry->search = nullptr;
  entry->isLastReturned = 0;
  entry->lentWay = 0;
  entry->looked = 0;
}

// Follows `names` from `baseFd`, as typed: the user's own path may lead
// through mounts.
static int WalkFrom(int baseFd, const SplitPath& names, HostEntry* entry) {
  int holder;
  if (!WalkNames(baseFd, names.names, names.count, nullptr, 0, &holder, entry->name, &entry->look,
                 &entry->looked)) {
    return 0;
  }
  entry->dirFd = holder;
  entry->ownsDirFd = holder != baseFd;
  return 1;
}

// The last typed path whose last name was found spelt exactly so in a
// kept directory, and that look. The next service on the same path, while
// the kept way's epoch stays the same (nothing acted on or waited for
// since, in the same kept directory: kept_way.h), takes that look as its
// own: a listed directory's look at its end and its removal right after
// cost one look between them, not two. What another process may do between
// the two services it could as well do between the removal's look and its
// removal; the removal itself refuses anything but an empty directory.
struct LastLook {
  char path[kShortSplitPath + 1];  // empty: none
  unsigned epoch;
  int holder;
  char name[kMaxNameLength + 1];
  EntryLook look;
};
static LastLook lastLook;

// Returns 1 and fills `entry` from lastLook when it is the look of `path`
// made in the present epoch, its kept directory lent again; the path is
// then neither split nor walked.
static int TakeLastLook(const char* path, HostEntry* entry) {
  if (lastLook.path[0] == '\0' || strcmp(lastLook.path, path) != 0 ||
      !LendKeptWayAgain(lastLook.holder, lastLook.epoch)) {
    return 0;
  }
  entry->dirFd = lastLook.holder;
  entry->lentWay = 1;
  strcpy(entry->name, lastLook.name);
  entry->look = lastLook.look;
  entry->looked = 1;
  return 1;
}

static void KeepLastLook(const char* path, int holder, const HostEntry& entry) {
  lastLook.path[0] = '\0';
  if (!entry.looked || strlen(path) > kShortSplitPath) return;
  strcpy(lastLook.path, path);
  lastLook.epoch = KeptWayEpoch();
  lastLook.holder = holder;
  strcpy(lastLook.name, entry.name);
  lastLook.look = entry.look;
}

// Returns 1 and fills `entry` when the names of the typed `path` (split
// as `names`) but its last lead through the kept way and its last is found
// in the directory they lead to; 0, with `entry` as it was, when the
// caller must walk from the root, which notes and places any reason.
static int ThroughKeptWay(const char* path, int rootFd, const SplitPath& names, HostEntry* entry) {
  if (names.count < 2) return 0;
  int holder = KeptWayTo(rootFd, names.names, names.count - 1);
  if (holder < 0) return 0;
  entry->dirFd = holder;
  entry->lentWay = 1;
  int leafHolder;
  if (!WalkNames(holder, names.names + names.count - 1, 1, nullptr, 0, &leafHolder, entry->name,
                 &entry->look, &entry->looked)) {
    ReturnKeptWay();
    entry->dirFd = -1;
    entry->lentWay = 0;
    entry->looked = 0;
    return 0;
  }
  KeepLastLook(path, holder, *entry);
  return 1;
}

int ResolvePath(const char* path, HostEntry* entry) {
  StartEntry(entry);
  // Below, every way to fail notes its own reason; a path that climbs above
  // its root names nothing.
  NoteFailure(ENOENT);
  if (path[0] == '\0' || path[1] != ':') return 0;
  int rootFd = DriveRootFd(path[0]);
  if (rootFd < 0) {
    NoteFailure(kUnmappedDrive);
    return 0;
  }
  if (TakeLastLook(path, entry)) return 1;
  SplitPath names;
  if (!SplitComponents(path + 2, &names)) return 0;
  int found = 1;
  if (names.count == 0) {
    entry->dirFd = rootFd;
    entry->isRoot = 1;
    strcpy(entry->name, ".");
  } else if (!ThroughKeptWay(path, rootFd, names, entry)) {
    found = WalkFrom(rootFd, names, entry);
  }
  FreeSplitPath(&names);
  return found;
}

int OpenTypedDirectoryAsSpelt(const char* path) {
  if (path[0] == '\0' || path[1] != ':') return -1;
  int rootFd = DriveRootFd(path[0]);
  if (rootFd < 0) return -1;
  SplitPath names;
  if (!SplitComponents(path + 2, &names)) return -1;
  int fd = -1;
  size_t above = names.count > 0 ? names.count - 1 : 0;
  int holder = names.count == 0 ? -1 : above == 0 ? rootFd : KeptWayTo(rootFd, names.names, above);
  // O_NOFOLLOW and O_DIRECTORY: a link or a file spelt so fails here as
  // its look would have made it fail, and is then resolved as usual.
  if (holder >= 0) fd = OpenDirectoryAt(holder, names.names[above]);
  if (holder >= 0 && above > 0) ReturnKeptWay();
  FreeSplitPath(&names);
  return fd;
}

void ReleaseEntry(HostEntry* entry) {
  if (entry->ownsDirFd) SysClose(entry->dirFd);
  if (entry->lentWay) ReturnKeptWay();
  entry->lentWay = 0;
  entry->ownsDirFd = 0;
  entry->dirFd = -1;
}

void ForgetCachedMode(HostEntry* entry) {
  if (entry->isLastReturned) entry->search->lastModeKnown = 0;
}

int LookAtResolved(const HostEntry& entry, EntryLook* look) {
  // The service's own look, made as its path was resolved a moment ago.
  if (entry.looked) {
    *look = entry.look;
    return 0;
  }
  return LookAtEntry(entry.dirFd, entry.name, look);
}
