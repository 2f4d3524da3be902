// A kept set is only ever used as a stand-in for a fresh read of its
// directory, so it must never answer differently from one:
//
// - It is keyed by the directory's device and inode, and its inotify watch
//   holds the inode, so the number cannot pass to another directory while
//   the set is kept; the watch's end (IN_IGNORED, IN_DELETE_SELF, an
//   unmount) drops the set.
// - The watch is placed before the directory is read, so every entry added
//   during or after the read, by zorv or by any other process, is queued as
//   IN_CREATE or IN_MOVED_TO before the call that added it returns. The
//   queue is read before every use of a set whenever a poll says it holds
//   anything, and such an event drops it; so does a queue that overflowed
//   or cannot be read.
// - Entries removed or renamed away (IN_DELETE, IN_MOVED_FROM: zorv's own
//   removals among them) leave the set by their exact names, as a fresh
//   read would no longer see them. A removal applied to a name the read
//   never saw changes nothing.
// - Only file systems whose every change passes through this kernel's
//   notification are kept: on a network or FUSE file system another
//   machine's change raises no event, so there every lookup reads afresh.
//
// What a set answers is still only a name: the entry acted on is opened or
// looked at by that name, and checked, exactly as after a fresh read.
//
// A look at an entry of a kept set's directory (its type, mode, identity,
// whether it is a mount's root) may be kept beside its name for the next
// service on the same name, as a stand-in for a new look: the name is still
// bound to the same inode while the set holds it, a change of its mode or
// owner raises IN_ATTRIB, which forgets the look, and a mount put over it
// changes the mount table (mount_changes.h), which the look must predate.
#include "platform/posix/names/name_sets.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "platform/characters.h"
#include "platform/dos_services.h"
#include "platform/posix/entries/mounts.h"
#include "platform/posix/grow_array.h"
#include "platform/posix/names/descriptors.h"
#include "platform/posix/names/mount_changes.h"
#include "platform/posix/system_calls.h"

namespace {

// A run's lookups go through the few directories of its arguments' paths.
const int kKeptSets = 8;

struct Slot {
  uint32_t offset;  // of the name in the pool, plus one; 0 empty, kRemoved gone
  uint32_t hash;
  uint32_t seen;  // index of its kept look plus one; 0 none
};
const uint32_t kRemoved = UINT32_MAX;

// A look kept beside a name, made after the poll that gave `mountEpoch`.
struct SeenEntry {
  mode_t mode;
  dev_t dev;
  ino_t ino;
  unsigned mountEpoch;
  unsigned char mountKnown;
  unsigned char mountRoot;
};

struct NameSet {
  int wd;           // its watch; 0 (watches count from 1): this set is not kept
  unsigned serial;  // tells this set from any kept before in the same slot
  dev_t dev;
  ino_t ino;
  unsigned long lastUse;
  char* pool;  // the names, each NUL-terminated
  size_t poolUsed;
  size_t poolCapacity;
  Slot* slots;  // open addressing by the hash of the raised name
  size_t slotCount;
  size_t slotsTaken;  // removed ones included
  SeenEntry* seen;    // the looks kept, each named by one slot
  size_t seenUsed;
  size_t seenCapacity;
};

NameSet sets[kKeptSets] = {};
int queueFd = -1;
int queueRefused = 0;  // no queue can be had: every lookup reads afresh
unsigned long useClock = 0;
unsigned lastSerial = 0;

// Names that differ only in ASCII case hash alike: every byte that is an
// ASCII letter is folded, whether the core's rule reads it as a letter or
// as a character's second byte. That folds more than the rule does, so
// names it tells apart may collide, which the comparison after sorts out;
// the rule itself is left to that comparison.
uint32_t NameHash(const char* name) {
  uint32_t hash = 2166136261u;
  for (const char* at = name; *at != '\0'; ++at) {
    unsigned char byte = static_cast<unsigned char>(*at);
    if (byte >= 'a' && byte <= 'z') byte = static_cast<unsigned char>(byte - 'a' + 'A');
    hash = (hash ^ byte) * 16777619u;
  }
  return hash;
}

void FreeSet(NameSet* set) {
  free(set->pool);
  free(set->slots);
  free(set->seen);
  *set = NameSet{};
}

// Ends `set` and its watch. The watch's last events are read, and ignored,
// before a new watch is placed (see PlaceWatch).
void DropSet(NameSet* set) {
  if (set->wd == 0) return;
  SysInotifyRmWatch(queueFd, set->wd);
  FreeSet(set);
}

void DropAll() {
  for (NameSet& set : sets) DropSet(&set);
}

// Stops keeping sets for the rest of the run.
void RefuseQueue() {
  DropAll();
  if (queueFd >= 0) SysClose(queueFd);
  queueFd = -1;
  queueRefused = 1;
}

const char* NameAt(const NameSet& set, const Slot& slot) { return set.pool + slot.offset - 1; }

// Returns 0 when the slot table has room for one more name; -1 when memory
// ran out.
int MakeRoom(NameSet* set) {
  if ((set->slotsTaken + 1) * 2 <= set->slotCount) return 0;
  size_t count = set->slotCount == 0 ? 64 : set->slotCount * 2;
  Slot* grown = static_cast<Slot*>(calloc(count, sizeof(Slot)));
  if (grown == nullptr) return -1;
  size_t taken = 0;
  for (size_t i = 0; i < set->slotCount; ++i) {
    const Slot& old = set->slots[i];
    if (old.offset == 0 || old.offset == kRemoved) continue;
    size_t at = old.hash & (count - 1);
    while (grown[at].offset != 0) at = (at + 1) & (count - 1);
    grown[at] = old;
    ++taken;
  }
  free(set->slots);
  set->slots = grown;
  set->slotCount = count;
  set->slotsTaken = taken;
  return 0;
}

// Returns 0 when `name` was added to `set`; -1 when it could not be.
int AddName(NameSet* set, const char* name) {
  size_t length = strlen(name);
  if (length > NAME_MAX || set->poolUsed + length + 1 >= kRemoved - 1) return -1;
  if (MakeRoom(set) != 0) return -1;
  if (set->poolUsed + length + 1 > set->poolCapacity) {
    size_t capacity = set->poolCapacity == 0 ? 4096 : set->poolCapacity * 2;
    while (capacity < set->poolUsed + length + 1) capacity *= 2;
    char* grown = static_cast<char*>(realloc(set->pool, capacity));
    if (grown == nullptr) return -1;
    set->pool = grown;
    set->poolCapacity = capacity;
  }
  memcpy(set->pool + set->poolUsed, name, length + 1);
  Slot slot = {static_cast<uint32_t>(set->poolUsed + 1), NameHash(name), 0};
  set->poolUsed += length + 1;
  size_t at = slot.hash & (set->slotCount - 1);
  while (set->slots[at].offset != 0) at = (at + 1) & (set->slotCount - 1);
  set->slots[at] = slot;
  ++set->slotsTaken;
  return 0;
}

// Returns the slot of the entry named exactly `name` in `set`, or null.
Slot* FindExactly(const NameSet& set, const char* name) {
  if (set.slotCount == 0) return nullptr;
  uint32_t hash = NameHash(name);
  for (size_t at = hash & (set.slotCount - 1);; at = (at + 1) & (set.slotCount - 1)) {
    Slot& slot = set.slots[at];
    if (slot.offset == 0) return nullptr;
    if (slot.offset != kRemoved && slot.hash == hash && strcmp(NameAt(set, slot), name) == 0)
      return &slot;
  }
}

// Takes the entry named exactly `name` out of `set`, if it is there, and
// what was seen of it with it.
void RemoveName(NameSet* set, const char* name) {
  Slot* slot = FindExactly(*set, name);
  if (slot == nullptr) return;
  slot->offset = kRemoved;
  slot->seen = 0;
}

// Forgets what was seen of the entry `name` of `set`; its name stays.
void ForgetSeen(NameSet* set, const char* name) {
  Slot* slot = FindExactly(*set, name);
  if (slot != nullptr) slot->seen = 0;
}

int CountInSet(const NameSet& set, const char* name, char* actual) {
  if (set.slotCount == 0) return 0;
  uint32_t hash = NameHash(name);
  int count = 0;
  for (size_t at = hash & (set.slotCount - 1);; at = (at + 1) & (set.slotCount - 1)) {
    const Slot& slot = set.slots[at];
    if (slot.offset == 0) return count;
    if (slot.offset == kRemoved || slot.hash != hash) continue;
    const char* entry = NameAt(set, slot);
    if (!EqualsIgnoringAsciiCase(entry, name)) continue;
    if (count++ == 0) strcpy(actual, entry);
  }
}

NameSet* SetWatchedAs(int wd) {
  for (NameSet& set : sets) {
    if (set.wd != 0 && set.wd == wd) return &set;
  }
  return nullptr;
}

// Applies one event (`name` empty when it has none) to the set it is for;
// events of watches already dropped find none.
void Apply(uint32_t mask, int wd, const char* name) {
  if (mask & IN_Q_OVERFLOW) {
    DropAll();
    return;
  }
  NameSet* set = SetWatchedAs(wd);
  if (set == nullptr) return;
  const uint32_t kGone = IN_DELETE | IN_MOVED_FROM;
  if ((mask & kGone) != 0 && (mask & ~(kGone | IN_ISDIR)) == 0 && name[0] != '\0') {
    RemoveName(set, name);
    return;
  }
  // A mode, owner or time changed: the name still stands, a look at it
  // no longer. Without a name it is the directory's own.
  if ((mask & IN_ATTRIB) != 0 && (mask & ~(IN_ATTRIB | IN_ISDIR)) == 0) {
    if (name[0] != '\0') ForgetSeen(set, name);
    return;
  }
  // An entry came, or the watch ended: only a fresh read can tell now.
  DropSet(set);
}

// The longest event the kernel queues: a name is padded to a multiple of
// the header's size, NAME_MAX + 1 bytes at most.
const size_t kLongestEvent = sizeof(struct inotify_event) + NAME_MAX + 1;

// Reads every queued event. A queue that cannot be read vouches for nothing.
void ReadQueue() {
  if (queueFd < 0) return;
  alignas(struct inotify_event) char buffer[4096];
  for (;;) {
    ssize_t got = SysReadEvents(queueFd, buffer, sizeof buffer);
    if (got < 0 && errno == EAGAIN) return;
    size_t end = got > 0 ? static_cast<size_t>(got) : 0;
    size_t at = 0;
    while (at + sizeof(struct inotify_event) <= end) {
      struct inotify_event event;
      memcpy(&event, buffer + at, sizeof event);
      size_t next = at + sizeof event + event.len;
      // The name follows the header, NUL-padded to its length.
      const char* name = buffer + at + sizeof event;
      if (next > end || (event.len > 0 && name[event.len - 1] != '\0')) break;
      Apply(event.mask, event.wd, event.len > 0 ? name : "");
      at = next;
    }
    if (end == 0 || at != end) {
      RefuseQueue();
      return;
    }
    // A read returns every queued event that fits: room left for the
    // longest means none was left behind.
    if (end + kLongestEvent <= sizeof buffer) return;
  }
}

// Reads the queue when a poll says it holds anything; the same poll tells
// the mount table's changes (mount_changes.h).
void CatchUp() {
  struct pollfd polled[2];
  nfds_t count = 0;
  if (queueFd >= 0) polled[count++] = {queueFd, POLLIN, 0};
  int mountFd = MountNoticeFd();
  if (mountFd >= 0) polled[count++] = {mountFd, POLLPRI, 0};
  if (count == 0) return;
  if (SysPoll(polled, count, 0) < 0) {
    // Nothing told: the queue is read as if it held something.
    NoteMountNotice(-1);
    ReadQueue();
    return;
  }
  if (mountFd >= 0) NoteMountNotice(polled[count - 1].revents);
  if (queueFd >= 0 && polled[0].revents != 0) ReadQueue();
}

// Returns nonzero when every change to the file system of `fd` raises an
// event here: the local disk and memory file systems.
int NotifiesEveryChange(int fd) {
  struct statfs info;
  if (SysFstatfs(fd, &info) != 0) return 0;
  switch (static_cast<unsigned long>(info.f_type)) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x01021994:  // tmpfs
    case 0x858458F6:  // ramfs
    case 0x58465342:  // xfs
    case 0x9123683E:  // btrfs
    case 0xF2F52010:  // f2fs
    case 0x4D44:      // vfat, msdos
    case 0x2011BAB0:  // exfat
      return 1;
    default:
      return 0;
  }
}

// Returns a set to fill for the directory (dev, ino), watched from before
// its read through `readFd`; null when none can be kept.
NameSet* PlaceWatch(int readFd, const struct stat& dir) {
  if (queueRefused || !NotifiesEveryChange(readFd)) return nullptr;
  if (queueFd < 0) {
    queueFd = NewDescriptor([] { return SysInotifyInit1(IN_NONBLOCK | IN_CLOEXEC); });
    if (queueFd < 0) {
      queueRefused = 1;
      return nullptr;
    }
  }
  NameSet* chosen = &sets[0];
  for (NameSet& set : sets) {
    if (set.wd == 0) {
      chosen = &set;
      break;
    }
    if (set.lastUse < chosen->lastUse) chosen = &set;
  }
  DropSet(chosen);
  // The events of dropped watches are read now, while no set can take them:
  // a watch number the kernel hands out again starts with an empty queue.
  CatchUp();
  if (queueFd < 0) return nullptr;
  char path[64];
  snprintf(path, sizeof path, "/proc/self/fd/%d", readFd);
  // The link names the open directory itself, not a path to it.
  int wd = SysInotifyAddWatch(queueFd, path,
                              IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM | IN_DELETE_SELF |
                                  IN_ATTRIB | IN_ONLYDIR);
  if (wd <= 0) return nullptr;
  if (SetWatchedAs(wd) != nullptr) {
    // Already watched, so another set's directory: trust neither.
    DropSet(SetWatchedAs(wd));
    return nullptr;
  }
  struct stat watched;
  if (SysFstat(readFd, &watched) != 0 || watched.st_dev != dir.st_dev ||
      watched.st_ino != dir.st_ino) {
    SysInotifyRmWatch(queueFd, wd);
    return nullptr;
  }
  chosen->wd = wd;
  chosen->dev = dir.st_dev;
  chosen->ino = dir.st_ino;
  chosen->lastUse = ++useClock;
  chosen->serial = ++lastSerial;
  return chosen;
}

// The lookup itself: reads the whole directory, counting as it goes; when
// `dir` (its identity) is given, keeps a set of every name it holds where
// it can, and sets `*kept` to its serial.
int ReadAndCount(int dirFd, const struct stat* dir, const char* name, char* actual,
                 unsigned* kept) {
  int fd = NewDescriptor([&] { return SysOpenat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return -1;
  NameSet* building = dir != nullptr ? PlaceWatch(fd, *dir) : nullptr;
  DIR* stream = SysFdopendir(fd);
  if (stream == nullptr) {
    int error = errno;
    if (building != nullptr) DropSet(building);
    SysClose(fd);
    errno = error;
    return -1;
  }
  int count = 0;
  struct dirent* entry;
  while ((entry = SysReaddir(stream)) != nullptr) {
    if (building != nullptr && strcmp(entry->d_name, ".") != 0 &&
        strcmp(entry->d_name, "..") != 0 && AddName(building, entry->d_name) != 0) {
      DropSet(building);
      building = nullptr;
    }
    if (!EqualsIgnoringAsciiCase(entry->d_name, name)) continue;
    if (count++ == 0) strcpy(actual, entry->d_name);
  }
  // A directory read only in part may hide a twin.
  int error = errno;
  SysClosedir(stream);
  if (error != 0) {
    if (building != nullptr) DropSet(building);
    errno = error;
    return -1;
  }
  // Events that came during the read may drop the new set already.
  CatchUp();
  if (building != nullptr && building->wd != 0) *kept = building->serial;
  return count;
}

}  // namespace

int CountCaseMatches(int dirFd, const char* name, char* actual, unsigned* kept) {
  *kept = 0;
  struct stat dir;
  if (SysFstat(dirFd, &dir) != 0) return ReadAndCount(dirFd, nullptr, name, actual, nullptr);
  CatchUp();
  return CountCaseMatchesIn(dirFd, dir, name, actual, kept);
}

int CountCaseMatchesIn(int dirFd, const struct stat& dir, const char* name, char* actual,
                       unsigned* kept) {
  *kept = 0;
  for (NameSet& set : sets) {
    if (set.wd != 0 && set.dev == dir.st_dev && set.ino == dir.st_ino) {
      set.lastUse = ++useClock;
      *kept = set.serial;
      return CountInSet(set, name, actual);
    }
  }
  return ReadAndCount(dirFd, &dir, name, actual, kept);
}

void RefreshNameSets() { CatchUp(); }

// Returns the set of serial `kept` while it is kept, or null.
static NameSet* KeptSet(unsigned kept) {
  for (NameSet& set : sets) {
    if (set.wd != 0 && set.serial == kept) return &set;
  }
  return nullptr;
}

// Returns the slot of `name` in the set of serial `kept` while it is kept
// and holds that name, with the set in `*set`; null otherwise.
static Slot* KeptSlot(unsigned kept, const char* name, NameSet** set) {
  *set = KeptSet(kept);
  return *set != nullptr ? FindExactly(**set, name) : nullptr;
}

int NameSetKept(unsigned kept) { return KeptSet(kept) != nullptr; }

int NameSetHolds(unsigned kept, const char* name) {
  NameSet* set;
  return KeptSlot(kept, name, &set) != nullptr;
}

void KeepSeen(unsigned kept, const char* name, const EntryLook& look, unsigned epoch) {
  NameSet* set;
  Slot* slot = KeptSlot(kept, name, &set);
  if (slot == nullptr || epoch == 0) return;
  if (slot->seen == 0) {
    SeenEntry* grown = static_cast<SeenEntry*>(
        GrowArray(set->seen, &set->seenCapacity, set->seenUsed + 1, 16, sizeof(SeenEntry)));
    // Without room the next service looks again.
    if (grown == nullptr) return;
    set->seen = grown;
    slot->seen = static_cast<uint32_t>(++set->seenUsed);
  }
  SeenEntry& seen = set->seen[slot->seen - 1];
  seen.mode = look.st.st_mode;
  seen.dev = look.st.st_dev;
  seen.ino = look.st.st_ino;
  seen.mountEpoch = epoch;
  seen.mountKnown = look.mountKnown != 0;
  seen.mountRoot = look.mountRoot != 0;
}

int SeenStill(unsigned kept, const char* name, EntryLook* look) {
  NameSet* set;
  Slot* slot = KeptSlot(kept, name, &set);
  if (slot == nullptr || slot->seen == 0) return 0;
  const SeenEntry& seen = set->seen[slot->seen - 1];
  if (seen.mountEpoch == 0 || seen.mountEpoch != MountEpoch()) return 0;
  memset(&look->st, 0, sizeof look->st);
  look->st.st_mode = seen.mode;
  look->st.st_dev = seen.dev;
  look->st.st_ino = seen.ino;
  look->mountKnown = seen.mountKnown;
  look->mountRoot = seen.mountRoot;
  return 1;
}
