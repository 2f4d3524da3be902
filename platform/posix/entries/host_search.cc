// FindFirst and FindNext on the host. A search reads its directory's names
// when it starts, so deleting during the search is safe on every file
// system; each entry is looked at (one fstatat at most) only when returned,
// and not at all, once the read-only bit decides nothing, where the listing
// gives its type.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos_services.h"
#include "platform/posix/console/host_characters.h"
#include "platform/posix/console/progress.h"
#include "platform/posix/entries/attribute_views.h"
#include "platform/posix/entries/host_attributes.h"
#include "platform/posix/entries/host_entry.h"
#include "platform/posix/entries/inode_order.h"
#include "platform/posix/entries/search_table.h"
#include "platform/posix/grow_array.h"
#include "platform/posix/names/descriptors.h"
#include "platform/posix/names/drive_map.h"
#include "platform/posix/names/host_failure.h"
#include "platform/posix/names/host_path.h"
#include "platform/posix/names/kept_way.h"
#include "platform/posix/names/mounts.h"
#include "platform/posix/system_calls.h"
#include "walker/characters.h"
#include "walker/owned_string.h"

// Marks the two entries a search makes up rather than reads.
static const unsigned char kDotEntry = 0xff;
// Marks an entry whose name no DOS-style path can name; it is returned
// with an empty name, so the walk knows it stays and never touches it.
static const unsigned char kUnnamable = 0xfe;

// FindFirst's result when the directory could not be searched, for a
// reason LastFailure keeps (any code the core does not tell apart).
static const int kCannotSearch = 5;

// A snapshot's first block, in bytes.
static const size_t kFirstSnapshotBlock = 32;

static int AppendRecord(Search* search, unsigned char type, const char* name) {
  size_t length = strlen(name);
  size_t needed = search->snapshotUsed + length + 2;
  // Most directories of a deep tree hold a name or two: start small, and
  // FitSnapshot gives back what is left over of a larger block.
  char* block = static_cast<char*>(
      GrowArray(search->snapshot, &search->snapshotCapacity, needed, kFirstSnapshotBlock, 1));
  if (block == nullptr) ExitOutOfMemory();
  search->snapshot = block;
  search->snapshot[search->snapshotUsed] = static_cast<char>(type);
  memcpy(search->snapshot + search->snapshotUsed + 1, name, length + 1);
  search->snapshotUsed = needed;
  ++search->recordsAfter;
  return 1;
}

// The core builds "dir\name" from what a search returns: a name that would
// read back as some other path (a single-byte backslash in it, a lead byte
// at its end) is never shown by its name: it is returned nameless, and it
// stays. "..." and dot names are ordinary names here.
static int IsShowable(const char* name) {
  // Where ASCII bytes are characters alone, a name of them with no
  // backslash joins as one name: nothing in it needs the character rule.
  if (AsciiStandsAlone()) {
    const char* at = name;
    while (*at != '\0' && static_cast<unsigned char>(*at) < 0x80 && *at != '\\') ++at;
    if (*at == '\0') return at - name <= kMaxNameLength;
  }
  if (!JoinsAsOneName(name)) return 0;
  return strlen(name) <= static_cast<size_t>(kMaxNameLength);
}

static int IsDotName(const char* name) { return strcmp(name, ".") == 0 || strcmp(name, "..") == 0; }

static int MatchesEverything(const char* pattern) {
  return strcmp(pattern, "*.*") == 0 || strcmp(pattern, "*") == 0;
}

// Gives back the snapshot's unused room: every open level of a walk keeps
// its snapshot until the level ends.
static void FitSnapshot(Search* search) {
  if (search->snapshotUsed == 0 || search->snapshotUsed == search->snapshotCapacity) return;
  // The first block is as small as the allocator's blocks go: a shorter
  // one would give nothing back.
  if (search->snapshotCapacity <= kFirstSnapshotBlock) return;
  char* block = static_cast<char*>(realloc(search->snapshot, search->snapshotUsed));
  if (block == nullptr) return;  // the larger block still serves
  search->snapshot = block;
  search->snapshotCapacity = search->snapshotUsed;
}

// Reads the names of `search`'s directory that `pattern` selects.
static int TakeSnapshot(Search* search, const char* pattern, int isRoot) {
  // DOS lists "." and ".." in every directory but a root; the walk skips them.
  if (!isRoot && MatchesEverything(pattern)) {
    if (!AppendRecord(search, kDotEntry, ".") || !AppendRecord(search, kDotEntry, "..")) {
      NoteFailure(ENOMEM);
      return 0;
    }
  }
  if (!MatchesEverything(pattern)) {
    char actual[kMaxNameLength + 1];
    if (!MatchName(search->fd, pattern, actual) || !IsShowable(actual) || IsDotName(actual))
      return 1;
    return AppendRecord(search, DT_UNKNOWN, actual);
  }
  // Read through the search's own descriptor: the calls made through it
  // later name their entries and ignore its offset, and the name sets read
  // through descriptors of their own.
  alignas(struct dirent64) char block[32768];
  StartInodeNotes();
  for (;;) {
    ssize_t got = SysGetdents(search->fd, block, sizeof block);
    // A directory that cannot be read to its end is not searched.
    if (got < 0) {
      NoteFailure(errno);
      return 0;
    }
    if (got == 0) {
      OrderByInode(&search->snapshot, &search->snapshotCapacity, search->snapshotUsed);
      return 1;
    }
    for (ssize_t at = 0; at < got;) {
      const struct dirent64* entry = reinterpret_cast<const struct dirent64*>(block + at);
      // A record that does not fit its block is no listing to trust.
      if (entry->d_reclen == 0 || entry->d_reclen > got - at) {
        NoteFailure(EIO);
        return 0;
      }
      at += entry->d_reclen;
      if (IsDotName(entry->d_name)) continue;
      int showable = IsShowable(entry->d_name);
      NoteInode(search->snapshotUsed, entry->d_ino);
      if (!AppendRecord(search, showable ? entry->d_type : kUnnamable,
                        showable ? entry->d_name : "")) {
        NoteFailure(ENOMEM);
        return 0;
      }
    }
  }
}

// A search's mask keeps hidden, system and directory entries only when it
// has their bits, as on DOS.
static int WantedByMask(unsigned attr, unsigned mask) {
  unsigned special = attr & (kAttrHidden | kAttrSystem | kAttrDirectory);
  return (special & ~mask) == 0;
}

// Fills `record` with the search's next entry. Returns 0, or 1 at the end.
static int NextEntry(Search* search, unsigned mask, FindRecord* record) {
  while (search->cursor < search->snapshotUsed) {
    char* at = search->snapshot + search->cursor;
    unsigned char type = static_cast<unsigned char>(at[0]);
    const char* name = at + 1;
    size_t length = strlen(name);
    search->cursor += length + 2;
    --search->recordsAfter;
    struct stat st;
    int unknownMode = 0;
    if (type == kUnnamable) {
      record->attribute = 0;
      record->time = 0;
      record->date = 0;
      record->sizeLow = 0;
      record->sizeHigh = 0;
      record->name[0] = '\0';
      search->lastPlace = static_cast<size_t>(at - search->snapshot);
      search->lastModeKnown = 0;
      return 0;
    }
    if (type == kDotEntry) {
      st.st_mode = S_IFDIR | S_IRWXU;
      st.st_size = 0;
    } else if (type == DT_LNK) {
      // A link is a file whatever it points at; its target is never read.
      st.st_mode = S_IFLNK | 0777;
      st.st_size = 0;
    } else if (ReadOnlyIgnored() && ModeOfListedType(type, &st.st_mode)) {
      // Nothing else the walk reads needs a look: the type decides file or
      // directory, the name hidden, and an entry gone since the snapshot is
      // found gone where it is deleted or searched.
      st.st_size = 0;
    } else {
      // SearchFd notes why it has no descriptor.
      int fd = SearchFd(search);
      int looked = fd >= 0 && SysFstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
      if (!looked) {
        if (fd >= 0) NoteFailure(errno);
        // Gone since the snapshot: nothing left to report.
        if (LastFailureIsGone()) continue;
        // There but out of reach (the directory lost its permissions):
        // returned as the listing saw it, so the walk tries it and reports
        // the failure where it happens.
        st.st_mode = (type == DT_DIR ? S_IFDIR : S_IFREG) | S_IRWXU;
        st.st_size = 0;
        unknownMode = 1;
      }
    }
    unsigned attr = type == kDotEntry ? kAttrDirectory : AttributesOf(st.st_mode, name);
    if ((attr & kAttrReadOnly) && HaveViews()) {
      struct stat dir;
      dir.st_dev = search->dev;
      dir.st_ino = search->ino;
      if (ReadOnlyCleared(dir, name, st)) attr &= ~kAttrReadOnly;
    }
    if (!WantedByMask(attr, mask)) continue;
    search->lastPlace = static_cast<size_t>(at - search->snapshot);
    search->lastModeKnown = type != kDotEntry && !unknownMode;
    search->lastMode = st.st_mode;
    record->attribute = static_cast<uint8_t>(attr);
    record->time = 0;
    record->date = 0;
    uint64_t size = static_cast<uint64_t>(st.st_size);
    record->sizeLow = static_cast<uint16_t>(size);
    record->sizeHigh = static_cast<uint16_t>(size >> 16);
    memcpy(record->name, name, length + 1);
    return 0;
  }
  return 1;
}

// Returns the offset just past the last separator of `spec` that is a
// character of its own (not a second byte), or 2 when there is none,
// scanning from `from`, a character's start (2, or the end of the
// directory of the search that returned the one searched: a walk's
// searches then cost no rescan of the whole path).
static size_t PatternStart(const char* spec, size_t from) {
  size_t split = 2;
  for (size_t at = from; spec[at] != '\0'; at += CharLength(spec + at)) {
    if (IsSeparator(spec[at])) split = at + 1;
  }
  return split;
}

// Reads the directory open as `fd` (identity `st`, a drive's root when
// `isRoot`) into `search` and fills `record` with its first entry.
// Returns FindFirst's result; ends the search unless it is 0.
static int StartListing(Search* search, int fd, const struct stat& st, int isRoot,
                        const char* pattern, unsigned attributes, FindRecord* record) {
  search->dev = st.st_dev;
  search->ino = st.st_ino;
  SetSearchFd(search, fd);
  // The status line names the deepest search's directory, built from the
  // searches' names when it is drawn.
  NoteDirectoryKept(DeepestSearchDir);
  if (!TakeSnapshot(search, pattern, isRoot)) {
    EndSearch(search);
    return kCannotSearch;
  }
  FitSnapshot(search);
  if (NextEntry(search, attributes, record) != 0) {
    EndSearch(search);
    return kNoMoreFiles;
  }
  StoreHandle(search, search->lastPlace, record);
  StoreMask(record, attributes);
  return 0;
}

// Lists the typed directory `dir` (owned, handed to the search), open as
// `fd`, once the look through "." has shown that it can be searched.
// Returns FindFirst's result.
static int ListTyped(char* dir, int fd, const char* pattern, unsigned attributes,
                     FindRecord* record) {
  // Reading needs the read bit, resolving the names read needs the search
  // bit: a directory without it could be listed but not emptied. The look
  // through "." proves it, and tells the directory's identity.
  EntryLook look;
  if (LookAtEntry(fd, ".", &look) != 0) {
    NoteFailure(errno);
    SysClose(fd);
    free(dir);
    return kCannotSearch;
  }
  Search* search = AddSearch(strlen(dir));
  search->typedDir = dir;
  return StartListing(search, fd, look.st, IsMappedRoot(look.st.st_dev, look.st.st_ino), pattern,
                      attributes, record);
}

// FindFirst for the typed directory `dir` (owned), resolved name by name
// from its drive's root.
static int FindFirstResolving(char* dir, const char* pattern, unsigned attributes,
                              FindRecord* record) {
  HostEntry entry;
  if (!ResolvePath(dir, &entry)) {
    free(dir);
    // Two entries that differ only in case: neither is the one named. A
    // path through a file or a link names nothing either.
    int reason = LastFailure();
    if (LastFailureIsGone() || reason == kUnmappedDrive || reason == kAmbiguousName ||
        reason == ENOTDIR || reason == ELOOP) {
      return kPathNotFound;
    }
    return kCannotSearch;
  }
  // A root's own descriptor is the drive's: a duplicate would share its
  // offset, and a second search of the root would start at the end.
  int fd = OpenDirectoryAt(entry.dirFd, entry.isRoot ? "." : entry.name);
  int result = kCannotSearch;
  // ELOOP: a link stands where the directory was; it is never followed.
  if (fd < 0 && (NoteErrnoIsGone() || errno == ENOTDIR || errno == ELOOP)) result = kPathNotFound;
  ReleaseEntry(&entry);
  if (fd < 0) {
    free(dir);
    return result;
  }
  return ListTyped(dir, fd, pattern, attributes, record);
}

// FindFirst for a directory the user typed, `spec`'s first `dirLength`
// bytes: resolved from its drive's root. A listed directory or a drive's
// own may be a mount: the walk starts there.
static int FindFirstTyped(const char* spec, size_t dirLength, const char* pattern,
                          unsigned attributes, FindRecord* record) {
  char* dir = strndup(spec, dirLength);
  if (dir == nullptr) ExitOutOfMemory();
  // Mostly the directory is there spelt as typed: opening it is then the
  // one look its resolution needs.
  int fd = OpenTypedDirectoryAsSpelt(dir);
  if (fd < 0) return FindFirstResolving(dir, pattern, attributes, record);
  return ListTyped(dir, fd, pattern, attributes, record);
}

// FindFirst for the subdirectory `found` holds, which the search there
// returned: opened by its name through that search's descriptor, never
// resolved again, and entered only if it is a real directory (no link) on
// the same mount, and no drive's root.
static int FindFirstBelow(const char* spec, const FindRecord* found, unsigned attributes,
                          FindRecord* record) {
  const char* name;
  Search* parent = SearchOfEntry(found, &name);
  if (parent == nullptr) {
    NoteFailure(EINVAL);
    return kCannotSearch;
  }
  // The search string is the parent's directory, a separator, the name
  // and the pattern, as the walk builds it: only its end is read.
  size_t split = PatternStart(spec, parent->dirLength);
  const char* pattern = spec + split;
  if (pattern[0] == '\0') return kNoMoreFiles;
  int parentFd = SearchFd(parent);
  if (parentFd < 0) return LastFailureIsGone() ? kPathNotFound : kCannotSearch;
  int fd = OpenDirectoryAt(parentFd, name);
  if (fd < 0) {
    // Gone since the listing, or a link or a file in its place: nothing
    // there to empty.
    return NoteErrnoIsGone() || errno == ENOTDIR || errno == ELOOP ? kPathNotFound : kCannotSearch;
  }
  // One look through the descriptor the search will use tells its
  // identity, that it can be searched and, mostly, whether it is a mount's
  // root.
  EntryLook look;
  int looked = LookAtEntry(fd, ".", &look) == 0;
  int lookError = errno;
  int refused = 0;
  if (looked ? IsOnOtherMount(parentFd, fd, look) : OnOtherMount(parentFd, fd)) {
    NoteFailure(kMountPoint);
    refused = 1;
  } else if (!looked) {
    NoteFailure(lookError);
    refused = 1;
  } else if (IsMappedRoot(look.st.st_dev, look.st.st_ino)) {
    // Nor does the walk enter a drive's root it meets on its way (another
    // drive mapped inside this one, or this one reached through a mount):
    // emptying a drive takes its own question.
    NoteFailure(kDriveRoot);
    refused = 1;
  }
  if (refused) {
    SysClose(fd);
    return kCannotSearch;
  }
  Search* search = AddSearch(split - 1);
  LinkToParent(search, parent, name);
  return StartListing(search, fd, look.st, 0, pattern, attributes, record);
}

int FindFirst(const char* spec, const FindRecord* found, unsigned attributes, FindRecord* record) {
  RecheckKeptWay();
  if (found != nullptr) return FindFirstBelow(spec, found, attributes, record);
  size_t length = strlen(spec);
  if (length < 2 || spec[1] != ':') {
    NoteFailure(ENOENT);
    return kPathNotFound;
  }
  size_t split = PatternStart(spec, 2);
  // "X:pattern" searches the root; otherwise the last separator ends the
  // directory part, which keeps its own spelling for later lookups.
  size_t dirLength = split > 2 ? split - 1 : 2;
  const char* pattern = spec + split;
  // As on DOS, a spec ending in a backslash has no name part and matches
  // nothing.
  if (pattern[0] == '\0') return kNoMoreFiles;
  return FindFirstTyped(spec, dirLength, pattern, attributes, record);
}

int FindNext(FindRecord* record) {
  RecheckKeptWay();
  Search* search = SearchOfRecord(record);
  if (search == nullptr) return 1;
  if (NextEntry(search, MaskOfRecord(record), record) == 0) {
    StoreHandle(search, search->lastPlace, record);
    return 0;
  }
  EndSearch(search);
  return 1;
}

// A host directory is what the kernel says it is; mounts and twins are
// told apart where they are opened.
unsigned SearchedDirectory(const char*, const uint8_t*) { return kDirectoryNotTold; }
