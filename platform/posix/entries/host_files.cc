// The services that act on one entry: attributes, deletion, removal and
// the drive-root test. An entry a live search returned is acted on through
// that search's descriptor, with what it learnt of the entry's type; only
// a typed path is resolved. Another process may delete the same tree at
// the same time: an entry already gone is no failure, only a name that now
// matches several entries is.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos_services.h"
#include "platform/posix/console/progress.h"
#include "platform/posix/entries/attribute_views.h"
#include "platform/posix/entries/found_entry.h"
#include "platform/posix/entries/host_attributes.h"
#include "platform/posix/entries/host_entry.h"
#include "platform/posix/entries/names_after.h"
#include "platform/posix/entries/search_table.h"
#include "platform/posix/entries/unlink_pool.h"
#include "platform/posix/names/drive_map.h"
#include "platform/posix/names/host_failure.h"
#include "platform/posix/names/kept_way.h"
#include "platform/posix/names/mounts.h"
#include "platform/posix/system_calls.h"

// Returns 0 and the entry's current type and mode; nonzero when it is gone.
static int StatEntry(const HostEntry& entry, struct stat* st) {
  if (entry.isRoot) return SysFstat(entry.dirFd, st);
  return SysFstatat(entry.dirFd, entry.name, st, AT_SYMLINK_NOFOLLOW);
}

// Returns nonzero when the entry (`st` its inode) is read-only as zorv sees
// it: its owner write bit is clear and zorv has not cleared the attribute.
static int ReadOnlyInView(const HostEntry& entry, const struct stat& st) {
  if (!(AttributesOf(st.st_mode, "") & kAttrReadOnly)) return 0;
  if (!HaveViews()) return 1;
  struct stat dir;
  return SysFstat(entry.dirFd, &dir) != 0 || !ReadOnlyCleared(dir, entry.name, st);
}

// Forgets zorv's view of an entry whose name is gone.
static void ForgetGoneEntry(const HostEntry& entry) {
  struct stat dir;
  if (HaveViews() && SysFstat(entry.dirFd, &dir) == 0) ForgetView(dir, entry.name);
}

// The failure result of a service that cannot act on a gone entry.
static int NotFoundOr(int gone) { return gone ? kFileNotFound : 1; }

int GetAttributes(const char* path, const FindRecord* found, unsigned* attr) {
  HostEntry entry;
  if (!FindEntry(path, found, &entry)) return NotFoundOr(LastFailureIsGone());
  EntryLook look;
  const struct stat& st = look.st;
  int failed = (entry.isRoot ? SysFstat(entry.dirFd, &look.st) : LookAtResolved(entry, &look)) != 0;
  if (failed) failed = NotFoundOr(NoteErrnoIsGone());
  // A root is never hidden, whatever the host calls it.
  if (!failed && entry.isRoot) {
    *attr = kAttrDirectory;
  } else if (!failed) {
    *attr = AttributesOf(st.st_mode, entry.name) & ~kAttrReadOnly;
    if (ReadOnlyInView(entry, st)) *attr |= kAttrReadOnly;
  }
  ReleaseEntry(&entry);
  return failed;
}

// Only the read-only bit can change: the hidden bit is the name, the others
// are the entry's type. Clearing it, which the core does only to remove the
// entry, changes zorv's view and no mode; writing it back, which the core
// does only after a removal failed, ends that view. No mode is ever
// changed: one put back would change a file zorv never changed (it may have
// become writable meanwhile, and have a name outside the tree). A root is
// outside every named tree.
static int SetReadOnly(const HostEntry& entry, int readOnly) {
  struct stat st, dir;
  if (StatEntry(entry, &st) != 0 || SysFstat(entry.dirFd, &dir) != 0) return 1;
  int isReadOnly = (AttributesOf(st.st_mode, "") & kAttrReadOnly) != 0;
  if (!readOnly && isReadOnly) return ClearReadOnlyView(dir, entry.name, st);
  ForgetView(dir, entry.name);
  return 0;
}

int SetAttributes(const char* path, const FindRecord* found, unsigned attr) {
  RecheckKeptWay();
  // A file whose unlink was handed on and failed: its view ended with the
  // unlink (unlink_pool.h), and nothing else of it changes.
  if (found != nullptr && IsHandedOn(found)) return 0;
  HostEntry entry;
  if (!FindEntry(path, found, &entry)) return !LastFailureIsGone();
  int failed = 0;
  if (!entry.isRoot) {
    failed = SetReadOnly(entry, (attr & kAttrReadOnly) != 0);
    if (failed && NoteErrnoIsGone()) failed = 0;
    ForgetCachedMode(&entry);
  }
  ReleaseEntry(&entry);
  return failed;
}

// Returns 0 when the file `entry` may be unlinked: it is no root, no
// directory and, while that bit decides anything, not read-only in zorv's
// view; else nonzero with the reason noted and `*gone` set when it is gone.
static int CheckDeletable(HostEntry* entry, int* gone) {
  *gone = 0;
  if (entry->isRoot) {
    NoteFailure(EISDIR);
    return 1;
  }
  struct stat st;
  // The search's look will do unless the attribute may be in zorv's view.
  int haveLook = entry->isLastReturned && entry->search->lastModeKnown;
  if (haveLook) st.st_mode = entry->search->lastMode;
  if (haveLook && (AttributesOf(st.st_mode, "") & kAttrReadOnly) && HaveViews()) haveLook = 0;
  if (!haveLook && StatEntry(*entry, &st) != 0) {
    *gone = NoteErrnoIsGone();
    return 1;
  }
  // As on DOS; and unlinkat without AT_REMOVEDIR never removes a directory
  // even if one took the file's place since the look above.
  int refused = S_ISDIR(st.st_mode) || (!ReadOnlyIgnored() && ReadOnlyInView(*entry, st));
  if (refused) {
    NoteFailure(S_ISDIR(st.st_mode) ? EISDIR : EACCES);
    return 1;
  }
  return 0;
}

// Deletes the file `entry` (the one `path` names) after the checks, or,
// when `tag` is given, hands its unlink on if it can. Returns DeleteFile's
// result.
static int DeleteEntry(HostEntry* entry, const char* path, const unsigned long* tag) {
  int gone = 0;
  int failed = CheckDeletable(entry, &gone);
  // Only an entry of a live search's own directory: its descriptor is the
  // one the checks used, and the search numbers the directory.
  if (!failed && tag != nullptr && entry->search != nullptr && !entry->ownsDirFd &&
      HandOnUnlink(entry->dirFd, entry->search->serial, path, entry->name,
                   entry->isLastReturned ? NamesAfter(entry->search) : -1, *tag) == 0) {
    ForgetCachedMode(entry);
    return 0;
  }
  if (!failed && SysUnlinkat(entry->dirFd, entry->name, 0) != 0) {
    failed = 1;
    gone = NoteErrnoIsGone();
  }
  if (!failed) NoteEntryGone();
  if (!entry->isRoot) {
    if (!failed || gone) ForgetGoneEntry(*entry);
    ForgetCachedMode(entry);
  }
  return failed && !gone;
}

int DeleteFile(const char* path, const FindRecord* found) {
  RecheckKeptWay();
  HostEntry entry;
  if (!FindEntry(path, found, &entry)) return !LastFailureIsGone();
  int failed = DeleteEntry(&entry, path, nullptr);
  ReleaseEntry(&entry);
  return failed;
}

int DeleteFileSoon(const char* path, const FindRecord* found, unsigned long tag) {
  RecheckKeptWay();
  HostEntry entry;
  if (!FindEntry(path, found, &entry)) return !LastFailureIsGone();
  int failed = DeleteEntry(&entry, path, &tag);
  ReleaseEntry(&entry);
  return failed;
}

void FinishDeletions(DeletionFailed failed, void* context) {
  RecheckKeptWay();
  FinishUnlinks(failed, context);
}

// Returns 0 when the directory `entry` may be removed, `look` its look;
// else nonzero with the reason noted and `*gone` set when it is gone.
static int CheckRemovable(const HostEntry& entry, EntryLook* look, int* gone) {
  const struct stat& st = look->st;
  *gone = 0;
  int mount = 0;
  // Any drive's root (another drive may be mapped below this one), the
  // directory zorv runs in and the root of any mount stay; a link is never
  // a directory here.
  if (entry.isRoot) {
    NoteFailure(EBUSY);
  } else if (LookAtResolved(entry, look) != 0) {
    *gone = NoteErrnoIsGone();
  } else if (!S_ISDIR(st.st_mode)) {
    NoteFailure(ENOTDIR);
  } else if (IsMappedRoot(st.st_dev, st.st_ino) || IsStartDirectory(st.st_dev, st.st_ino)) {
    NoteFailure(EBUSY);
  } else if ((mount = IsMountPointIn(entry.dirFd, entry.name, *look)) != 0) {
    // Another run may remove the directory between the two looks at it.
    if (mount < 0) {
      *gone = NoteErrnoIsGone();
    } else {
      NoteFailure(kMountPoint);
    }
  } else {
    return 0;
  }
  return 1;
}

int RemoveDirectory(const char* path, const FindRecord* found) {
  HostEntry entry;
  // A typed path goes by the check of the kept way that the look just
  // before made, if nothing acted since (kept_way.h); the removal ends it.
  int resolved = FindEntry(path, found, &entry);
  RecheckKeptWay();
  if (!resolved) return !LastFailureIsGone();
  // One look tells the entry's identity and, mostly, whether it is a mount;
  // the walk's search of it made one already.
  EntryLook look;
  int gone = 0;
  int failed = CheckRemovable(entry, &look, &gone);
  if (!failed && SysUnlinkat(entry.dirFd, entry.name, AT_REMOVEDIR) != 0) {
    failed = 1;
    gone = NoteErrnoIsGone();
  }
  if (!failed) NoteEntryGone();
  if (!failed || gone) ForgetGoneEntry(entry);
  ReleaseEntry(&entry);
  return failed && !gone;
}

int RemoveDirectorySoon(const char* path, const FindRecord* found, unsigned long tag) {
  // Only a subdirectory a live search returned, the walk's own, is handed
  // on: its parent's descriptor is the one the checks use.
  if (found == nullptr || !RemovalsGoOn()) return 1;
  HostEntry entry;
  int resolved = FindEntry(path, found, &entry);
  RecheckKeptWay();
  if (!resolved) return 1;
  EntryLook look;
  int gone = 0;
  int handedOn = entry.search != nullptr && !entry.ownsDirFd &&
                 CheckRemovable(entry, &look, &gone) == 0 &&
                 HandOnRemoval(entry.dirFd, look.st, path, entry.name, tag) == 0;
  ReleaseEntry(&entry);
  return !handedOn;
}

int IsDriveRoot(const char* path) {
  HostEntry entry;
  if (!ResolvePath(path, &entry)) return 0;
  EntryLook look;
  const struct stat& st = look.st;
  int root = entry.isRoot || (LookAtResolved(entry, &look) == 0 && S_ISDIR(st.st_mode) &&
                              IsMappedRoot(st.st_dev, st.st_ino));
  ReleaseEntry(&entry);
  return root;
}
