#include "platform/posix/names/last_resolution.h"

#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>

#include "platform/posix/entries/host_failure.h"
#include "platform/posix/names/descriptors.h"
#include "platform/posix/names/mount_changes.h"
#include "platform/posix/names/name_sets.h"
#include "platform/posix/system_calls.h"

namespace {

// Paths longer than this are resolved afresh each time.
const size_t kMaxKeptPath = 1024;

char keptPath[kMaxKeptPath + 1];
char keptNames[kMaxTracedNames][kMaxNameLength + 1];  // as the path spelt them
int keptRoot = -1;
WalkTrace kept = {};  // count 0: nothing kept
int lent = 0;         // holders lent and not yet given back

// Forgets what is kept, unless a holder is out on loan. Returns nonzero
// when that closed a descriptor.
int Forget() {
  if (lent > 0) return 0;
  int closes = kept.count > 1;
  CloseTrace(&kept);
  return closes;
}

// Returns nonzero when the first `names` kept names still stand, and every
// directory on the way. A name chosen by a kept set stands while the set is
// kept: no entry came to its directory since, so a fresh lookup would
// choose the same. A directory on the way stands while its name in its
// parent still leads, without a link, to the very directory kept open: an
// entry renamed away or replaced, or a mount put over it, fails that check.
// The check is a look at the name, unless the kernel vouches for it: the
// parent's set still holds that very name (none came, and it neither went
// nor was renamed away, since before the directory was opened) and the
// mount table is as it was before the last look.
int StillStands(size_t names) {
  RefreshNameSets();
  unsigned epoch = MountEpoch();
  for (size_t i = 0; i < names; ++i) {
    if (kept.chosenBy[i] != kChosenByName && !NameSetKept(kept.chosenBy[i])) return 0;
  }
  int mountsAsBefore = epoch != 0 && epoch == kept.mountEpoch;
  for (size_t i = 0; i + 1 < kept.count; ++i) {
    if (mountsAsBefore && kept.chosenBy[i] != kChosenByName &&
        NameSetHolds(kept.chosenBy[i], kept.actual[i])) {
      continue;
    }
    int parent = i == 0 ? keptRoot : kept.dirFd[i - 1];
    struct stat st;
    if (SysFstatat(parent, kept.actual[i], &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_dev != kept.dev[i] || st.st_ino != kept.ino[i]) {
      return 0;
    }
  }
  // Each directory was looked at after the poll that gave `epoch`, or
  // vouched for since an earlier one with the same state.
  kept.mountEpoch = epoch;
  return 1;
}

}  // namespace

int ReuseResolution(const char* path, int rootFd, int* holderFd, char* leafName,
                    unsigned* leafSet) {
  if (kept.count == 0 || rootFd != keptRoot || strcmp(path, keptPath) != 0) return 0;
  if (!StillStands(kept.count)) {
    Forget();
    return 0;
  }
  *holderFd = kept.count > 1 ? kept.dirFd[kept.count - 2] : keptRoot;
  strcpy(leafName, kept.actual[kept.count - 1]);
  *leafSet = ChoosingSet(kept.chosenBy[kept.count - 1]);
  ++lent;
  return 1;
}

int ReuseDirectory(const char* path, char* const* names, size_t count, int rootFd, int* holderFd,
                   char* leafName, unsigned* leafSet) {
  if (kept.count != count || rootFd != keptRoot || strlen(path) > kMaxKeptPath) return 0;
  for (size_t i = 0; i + 1 < count; ++i) {
    if (strcmp(names[i], keptNames[i]) != 0) return 0;
  }
  const char* leaf = names[count - 1];
  if (strlen(leaf) > static_cast<size_t>(kMaxNameLength)) return 0;
  if (!StillStands(count - 1)) {
    Forget();
    return 0;
  }
  int holder = count > 1 ? kept.dirFd[count - 2] : keptRoot;
  // Lent already: a lookup that runs out of descriptors must not close it.
  ++lent;
  unsigned chosenBy;
  char actual[kMaxNameLength + 1];
  // The name's own lookup fails as a fresh walk's would, reason noted. The
  // holder's identity is known, and the queue was read just now.
  int found;
  if (count > 1) {
    struct stat dir = {};
    dir.st_dev = kept.dev[count - 2];
    dir.st_ino = kept.ino[count - 2];
    found = MatchNameIn(holder, dir, leaf, actual, &chosenBy);
  } else {
    found = MatchName(holder, leaf, actual, &chosenBy);
  }
  if (!found) {
    PlaceListingFailure(count - 1);
    --lent;
    return -1;
  }
  // Only a name a later check can confirm replaces the kept one.
  if (chosenBy != 0) {
    strcpy(keptPath, path);
    strcpy(keptNames[count - 1], leaf);
    strcpy(kept.actual[count - 1], actual);
    kept.chosenBy[count - 1] = chosenBy;
  } else {
    keptPath[0] = '\0';
  }
  *holderFd = holder;
  strcpy(leafName, actual);
  *leafSet = ChoosingSet(chosenBy);
  return 1;
}

int KeepResolution(const char* path, char* const* names, int rootFd, WalkTrace* trace) {
  if (trace->count == 0 || strlen(path) > kMaxKeptPath) return 0;
  for (size_t i = 0; i < trace->count; ++i) {
    if (strlen(names[i]) > static_cast<size_t>(kMaxNameLength)) return 0;
  }
  for (size_t i = 0; i < trace->count; ++i) {
    if (trace->chosenBy[i] == 0) return 0;
  }
  if (lent > 0) return 0;
  Forget();
  // Kept descriptors are the first to go when the process runs out.
  SetKeptDescriptorSource(Forget);
  kept = *trace;
  trace->count = 0;
  keptRoot = rootFd;
  strcpy(keptPath, path);
  for (size_t i = 0; i < kept.count; ++i) strcpy(keptNames[i], names[i]);
  ++lent;
  return 1;
}

void ReturnHolder() {
  if (lent > 0) --lent;
}
