#include "platform/posix/entries/host_entry.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

#include "platform/posix/entries/host_failure.h"
#include "platform/posix/names/drive_map.h"
#include "platform/posix/names/host_path.h"
#include "platform/posix/names/kept_way.h"
#include "platform/posix/system_calls.h"

static void StartEntry(HostEntry* entry) {
  entry->dirFd = -1;
  entry->ownsDirFd = 0;
  entry->isRoot = 0;
  entry->name[0] = '\0';
  entry->search = nullptr;
  entry->isLastReturned = 0;
  entry->belowSearch = 0;
  entry->lentWay = 0;
  entry->looked = 0;
}

// Follows `names` from `baseFd`; the first may be the one `search` just
// returned, which then names exactly that entry even beside a case twin.
// The user's own path may lead through mounts; below a search it may not.
static int WalkFrom(int baseFd, const SplitPath& names, Search* search, HostEntry* entry) {
  const char* exactFirst = search != nullptr ? search->lastName : nullptr;
  int holder;
  if (!WalkNames(baseFd, names.names, names.count, exactFirst, search != nullptr, &holder,
                 entry->name, &entry->look, &entry->looked)) {
    return 0;
  }
  entry->belowSearch = search != nullptr;
  entry->dirFd = holder;
  entry->ownsDirFd = holder != baseFd;
  if (search != nullptr && holder == baseFd) {
    entry->search = search;
    entry->isLastReturned = exactFirst != nullptr && strcmp(entry->name, exactFirst) == 0;
  }
  return 1;
}

static int ResolveBelowSearch(const char* path, HostEntry* entry) {
  const char* rest;
  Search* search = SearchHolding(path, &rest);
  if (search == nullptr) return -1;
  // A directory the search listed that was replaced: what it held is gone.
  NoteFailure(ENOENT);
  int fd = SearchFd(search);
  if (fd < 0) return 0;
  // The entry the search just returned, named alone after the separator:
  // a walk's every file. It names that entry exactly, as WalkFrom would
  // find; a name a split could read otherwise goes the long way.
  const char* name = IsSeparator(rest[0]) ? rest + 1 : rest;
  const char* last = search->lastName;
  if (last != nullptr && name[0] != '\0' && strcmp(name, last) == 0 &&
      strpbrk(name, "\\/") == nullptr && strcmp(name, ".") != 0 && strcmp(name, "..") != 0) {
    entry->belowSearch = 1;
    entry->dirFd = fd;
    entry->search = search;
    entry->isLastReturned = 1;
    strcpy(entry->name, last);
    return 1;
  }
  SplitPath names;
  if (!SplitComponents(rest, &names)) return 0;
  int found = names.count > 0 && WalkFrom(fd, names, search, entry);
  FreeSplitPath(&names);
  // Placed below the search, not the drive's root: the report names the
  // whole path instead.
  size_t placed;
  if (!found) NoteFailure(ReasonError(LastFailure(), &placed));
  return found;
}

// Returns 1 and fills `entry` when the names of a typed path but its last
// lead through the kept way and its last is found in the directory they
// lead to; 0, with `entry` as it was, when the caller must walk from the
// root, which notes and places any reason.
static int ThroughKeptWay(int rootFd, const SplitPath& names, HostEntry* entry) {
  if (names.count < 2) return 0;
  int holder = KeptWayTo(rootFd, names.names, names.count - 1);
  if (holder < 0) return 0;
  int leafHolder;
  if (!WalkNames(holder, names.names + names.count - 1, 1, nullptr, 0, &leafHolder, entry->name,
                 &entry->look, &entry->looked)) {
    ReturnKeptWay();
    entry->looked = 0;
    return 0;
  }
  entry->dirFd = holder;
  entry->lentWay = 1;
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
  // The walk's own paths are found below the search that listed them.
  int below = ResolveBelowSearch(path, entry);
  if (below >= 0) return below;
  SplitPath names;
  if (!SplitComponents(path + 2, &names)) return 0;
  int found = 1;
  if (names.count == 0) {
    entry->dirFd = rootFd;
    entry->isRoot = 1;
    strcpy(entry->name, ".");
  } else if (!ThroughKeptWay(rootFd, names, entry)) {
    found = WalkFrom(rootFd, names, nullptr, entry);
  }
  FreeSplitPath(&names);
  return found;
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
