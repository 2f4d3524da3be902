#include "platform/posix/entries/host_entry.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

#include "platform/posix/entries/host_failure.h"
#include "platform/posix/names/drive_map.h"
#include "platform/posix/names/host_path.h"
#include "platform/posix/names/last_resolution.h"
#include "platform/posix/names/mount_changes.h"
#include "platform/posix/names/name_sets.h"
#include "platform/posix/system_calls.h"

static void StartEntry(HostEntry* entry) {
  entry->dirFd = -1;
  entry->ownsDirFd = 0;
  entry->isRoot = 0;
  entry->name[0] = '\0';
  entry->search = nullptr;
  entry->isLastReturned = 0;
  entry->lentHolder = 0;
  entry->nameSet = 0;
  entry->mountEpoch = 0;
}

// Follows `names` from `baseFd`, as typed: the user's own path may lead
// through mounts.
static int WalkFrom(int baseFd, const SplitPath& names, HostEntry* entry,
                    WalkTrace* trace = nullptr) {
  int holder;
  if (!WalkNames(baseFd, names.names, names.count, nullptr, 0, &holder, entry->name, trace)) {
    return 0;
  }
  entry->dirFd = holder;
  entry->ownsDirFd = holder != baseFd;
  return 1;
}

// Resolves `path` as ResolvePath does, but for the facts kept for later looks.
static int Resolve(const char* path, HostEntry* entry);

int ResolvePath(const char* path, HostEntry* entry) {
  int found = Resolve(path, entry);
  // Every lookup through a kept set polled just now, so the state is of
  // before any look the caller makes.
  if (found) entry->mountEpoch = MountEpoch();
  return found;
}

// Keeps the walk that found `entry`, which then borrows its holder; or
// closes the directories on the way but the holder, which `entry` owns.
static void Keep(const char* path, const SplitPath& names, int rootFd, WalkTrace* trace,
                 HostEntry* entry) {
  if (KeepResolution(path, names.names, rootFd, trace)) {
    entry->ownsDirFd = 0;
    entry->lentHolder = 1;
    return;
  }
  if (trace->count > 1) --trace->count;  // the holder stays open
  CloseTrace(trace);
}

static int Resolve(const char* path, HostEntry* entry) {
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
  // Another service on the path just resolved: a listed directory's.
  int holder;
  if (ReuseResolution(path, rootFd, &holder, entry->name, &entry->nameSet)) {
    entry->dirFd = holder;
    entry->isRoot = 0;
    entry->lentHolder = 1;
    return 1;
  }
  SplitPath names;
  if (!SplitComponents(path + 2, &names)) return 0;
  int found = 1;
  if (names.count == 0) {
    entry->dirFd = rootFd;
    entry->isRoot = 1;
    strcpy(entry->name, ".");
  } else {
    // A sibling of the path just resolved (the next listed directory in the
    // same parent) needs only its last name looked up.
    int sibling = ReuseDirectory(path, names.names, names.count, rootFd, &holder, entry->name,
                                 &entry->nameSet);
    if (sibling > 0) {
      entry->dirFd = holder;
      entry->lentHolder = 1;
    } else if (sibling < 0) {
      found = 0;
    } else {
      WalkTrace trace;
      found = WalkFrom(rootFd, names, entry, &trace);
      if (found && trace.count == names.count)
        entry->nameSet = ChoosingSet(trace.chosenBy[trace.count - 1]);
      if (found) Keep(path, names, rootFd, &trace, entry);
    }
  }
  FreeSplitPath(&names);
  return found;
}

void ReleaseEntry(HostEntry* entry) {
  if (entry->ownsDirFd) SysClose(entry->dirFd);
  if (entry->lentHolder) ReturnHolder();
  entry->lentHolder = 0;
  entry->ownsDirFd = 0;
  entry->dirFd = -1;
}

void ForgetCachedMode(HostEntry* entry) {
  if (entry->isLastReturned) entry->search->lastModeKnown = 0;
}

int LookAtResolved(const HostEntry& entry, EntryLook* look, int needMount) {
  if (entry.nameSet != 0 && SeenStill(entry.nameSet, entry.name, look) &&
      (!needMount || look->mountKnown)) {
    return 0;
  }
  if (LookAtEntry(entry.dirFd, entry.name, look) != 0) return -1;
  KeepResolvedLook(entry, *look);
  return 0;
}

void KeepResolvedLook(const HostEntry& entry, const EntryLook& look) {
  if (entry.nameSet != 0) KeepSeen(entry.nameSet, entry.name, look, entry.mountEpoch);
}
