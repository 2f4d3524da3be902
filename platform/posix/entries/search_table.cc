#include "platform/posix/entries/search_table.h"

#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "platform/posix/grow_array.h"
#include "platform/posix/names/descriptors.h"
#include "platform/posix/names/host_failure.h"
#include "platform/posix/system_calls.h"
#include "walker/owned_string.h"

namespace {

// Searches nest as the walk does, so the table is a stack: the deepest
// search is the last one. A slot freed out of order stays empty until the
// slots above it are gone.
struct {
  Search** table;
  size_t tableSize;
  size_t tableCapacity;
  unsigned nextSerial;
  int openDescriptors;
  // No slot below this one holds a descriptor that may be given up, so the
  // budget's search for one does not rescan the whole depth each time.
  size_t firstClosable;
  // The deepest search's path, as DeepestSearchDir last built it.
  char* deepestDir;
  size_t deepestDirCapacity;
} searches = {nullptr, 0, 0, 1, 0, 0, nullptr, 0};

// A handle in a record's reserved bytes: a magic word, the search's slot
// and serial, the mask, and the place of the entry in its snapshot.
const uint32_t kHandleMagic = 0x7a6f7276;
// The handle of an entry whose deletion was handed on and failed.
const uint32_t kHandedOnMagic = 0x7a6f7268;
const size_t kMaskByte = 12;
const size_t kPlaceBytes = 13;
static_assert(kPlaceBytes + sizeof(uint64_t) <= sizeof(FindRecord::reserved),
              "the handle fits the record's reserved bytes");

void CloseSearchFd(Search* search) {
  if (search->fd < 0) return;
  SysClose(search->fd);
  search->fd = -1;
  --searches.openDescriptors;
}

// A parent is live when its slot still holds it under the same serial; a
// freed parent is never looked at.
int ParentIsLive(const Search* search) {
  const Search* parent = search->parent;
  if (parent == nullptr || search->parentSlot >= searches.tableSize) return 0;
  return searches.table[search->parentSlot] == parent && parent->serial == search->parentSerial;
}

// Returns nonzero when `search` holds a descriptor it can give up: it can
// get it back through its live parent.
int Closable(const Search* search) {
  return search != nullptr && search->fd >= 0 && ParentIsLive(search);
}

uint32_t MagicOf(const FindRecord* record) {
  uint32_t magic;
  memcpy(&magic, record->reserved, sizeof magic);
  return magic;
}

}  // namespace

static int CloseIdleSearchDescriptor();

Search* AddSearch(size_t dirLength) {
  // Only searches hold descriptors worth giving back.
  SetSpareDescriptorSource(CloseIdleSearchDescriptor);
  Search** grown = static_cast<Search**>(GrowArray(searches.table, &searches.tableCapacity,
                                                   searches.tableSize + 1, 16, sizeof(Search*)));
  if (grown == nullptr) ExitOutOfMemory();
  searches.table = grown;
  // malloc and memset rather than calloc: the C library's calloc takes no
  // block from the per-thread cache that the last search's freed block sits
  // in, so every listed directory would cost a fresh allocation.
  Search* search = static_cast<Search*>(malloc(sizeof(Search)));
  if (search == nullptr) ExitOutOfMemory();
  memset(search, 0, sizeof(Search));
  search->dirLength = dirLength;
  search->fd = -1;
  search->serial = searches.nextSerial++;
  if (searches.nextSerial == 0) searches.nextSerial = 1;
  search->slot = static_cast<uint32_t>(searches.tableSize);
  searches.table[searches.tableSize++] = search;
  return search;
}

void LinkToParent(Search* search, Search* parent, const char* name) {
  search->parent = parent;
  search->parentSlot = parent->slot;
  search->parentSerial = parent->serial;
  search->name = name;
  if (search->fd >= 0 && search->slot < searches.firstClosable)
    searches.firstClosable = search->slot;
}

// Gives `parent`, which gave up its descriptor, the directory above the
// one `child` has open, when that is the very directory it listed: going
// back up costs one open, however deep the walk went.
static void ReopenThroughDotDot(Search* parent, const Search* child) {
  int fd =
      NewDescriptor([&] { return SysOpenat(child->fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return;
  struct stat st;
  if (SysFstat(fd, &st) != 0 || st.st_dev != parent->dev || st.st_ino != parent->ino) {
    SysClose(fd);
    return;
  }
  parent->fd = fd;
  ++searches.openDescriptors;
  if (parent->slot < searches.firstClosable) searches.firstClosable = parent->slot;
}

void EndSearch(Search* search) {
  searches.table[search->slot] = nullptr;
  while (searches.tableSize > 0 && searches.table[searches.tableSize - 1] == nullptr)
    --searches.tableSize;
  if (searches.firstClosable > searches.tableSize) searches.firstClosable = searches.tableSize;
  Search* parent = ParentIsLive(search) ? search->parent : nullptr;
  if (parent != nullptr && parent->fd < 0 && search->fd >= 0) ReopenThroughDotDot(parent, search);
  CloseSearchFd(search);
  free(search->typedDir);
  free(search->snapshot);
  free(search);
}

void StoreHandle(const Search* search, size_t place, FindRecord* record) {
  uint32_t words[3] = {kHandleMagic, search->slot, search->serial};
  memcpy(record->reserved, words, sizeof words);
  uint64_t at = place;
  memcpy(record->reserved + kPlaceBytes, &at, sizeof at);
}

void StoreMask(FindRecord* record, unsigned mask) {
  record->reserved[kMaskByte] = static_cast<uint8_t>(mask);
}

unsigned MaskOfRecord(const FindRecord* record) { return record->reserved[kMaskByte]; }

Search* SearchOfRecord(const FindRecord* record) {
  uint32_t words[3];
  memcpy(words, record->reserved, sizeof words);
  if (words[0] != kHandleMagic || words[1] >= searches.tableSize) return nullptr;
  Search* search = searches.table[words[1]];
  if (search == nullptr || search->serial != words[2]) return nullptr;
  return search;
}

// Returns the place the handle in `record` holds.
static uint64_t PlaceOfRecord(const FindRecord* record) {
  uint64_t place;
  memcpy(&place, record->reserved + kPlaceBytes, sizeof place);
  return place;
}

Search* SearchOfEntry(const FindRecord* found, const char** name) {
  Search* search = SearchOfRecord(found);
  if (search == nullptr) return nullptr;
  // Only a place the search has returned: a record's start, below the next.
  uint64_t place = PlaceOfRecord(found);
  if (place >= search->cursor) return nullptr;
  *name = search->snapshot + place + 1;
  return search;
}

int IsLastReturned(const Search* search, const FindRecord* found) {
  return PlaceOfRecord(found) == search->lastPlace;
}

void StoreHandedOn(FindRecord* record) {
  memset(record->reserved, 0, sizeof record->reserved);
  memcpy(record->reserved, &kHandedOnMagic, sizeof kHandedOnMagic);
}

int IsHandedOn(const FindRecord* record) { return MagicOf(record) == kHandedOnMagic; }

const char* DeepestSearchDir() {
  if (searches.tableSize == 0) return nullptr;
  const Search* deepest = searches.table[searches.tableSize - 1];
  // The names from the deepest up to its typed directory, then written
  // from the end of the path back.
  size_t length = 0;
  const Search* at = deepest;
  for (; ParentIsLive(at); at = at->parent) length += 1 + strlen(at->name);
  if (at->typedDir == nullptr) return nullptr;
  size_t typedLength = strlen(at->typedDir);
  length += typedLength;
  char* block = static_cast<char*>(
      GrowArray(searches.deepestDir, &searches.deepestDirCapacity, length + 1, 256, 1));
  if (block == nullptr) return nullptr;
  searches.deepestDir = block;
  searches.deepestDir[length] = '\0';
  size_t end = length;
  for (at = deepest; ParentIsLive(at); at = at->parent) {
    size_t nameLength = strlen(at->name);
    end -= nameLength;
    memcpy(searches.deepestDir + end, at->name, nameLength);
    searches.deepestDir[--end] = '\\';
  }
  memcpy(searches.deepestDir, at->typedDir, typedLength);
  return searches.deepestDir;
}

// Reopens `search` by its name in its parent, which must have a descriptor.
static int ReopenByName(Search* search) {
  int fd = OpenDirectoryAt(search->parent->fd, search->name);
  if (fd < 0) {
    // Not found, or no directory any more: replaced. Anything else (no
    // permission) leaves the directory there, out of reach.
    int replaced = errno == ENOENT || errno == ENOTDIR || errno == ELOOP;
    NoteFailure(replaced ? ENOENT : errno);
    return -1;
  }
  struct stat st;
  // Reopened by name: only the very directory the search listed will do.
  if (SysFstat(fd, &st) != 0 || st.st_dev != search->dev || st.st_ino != search->ino) {
    NoteFailure(ENOENT);
    SysClose(fd);
    return -1;
  }
  SetSearchFd(search, fd);
  return fd;
}

// Without recursion: each round reopens the shallowest search on the way
// up that lacks a descriptor. Going back up reopens parents through "..",
// so in a walk the way up is one search long.
int SearchFd(Search* search) {
  while (search->fd < 0) {
    Search* closed = search;
    for (;;) {
      if (!ParentIsLive(closed)) {
        NoteFailure(ENOENT);
        return -1;
      }
      if (closed->parent->fd >= 0) break;
      closed = closed->parent;
    }
    if (ReopenByName(closed) < 0) return -1;
  }
  return search->fd;
}

// Shallow searches are idle the longest; a search with no parent to reopen
// it through keeps its descriptor.
static int CloseIdleSearchDescriptor() {
  for (size_t i = searches.firstClosable; i < searches.tableSize; ++i) {
    if (!Closable(searches.table[i])) {
      if (i == searches.firstClosable) ++searches.firstClosable;
      continue;
    }
    if (i + 1 == searches.tableSize) break;  // the deepest search is the one in use
    CloseSearchFd(searches.table[i]);
    return 1;
  }
  return 0;
}

void FitDescriptorBudget(const Search* keep) {
  int budget = SearchDescriptorBudget();
  size_t i = searches.firstClosable;
  while (searches.openDescriptors > budget && i < searches.tableSize) {
    Search* search = searches.table[i];
    if (search != keep && Closable(search)) CloseSearchFd(search);
    if (i == searches.firstClosable && !Closable(search)) ++searches.firstClosable;
    ++i;
  }
}

void SetSearchFd(Search* search, int fd) {
  search->fd = fd;
  ++searches.openDescriptors;
  if (search->slot < searches.firstClosable && ParentIsLive(search))
    searches.firstClosable = search->slot;
  FitDescriptorBudget(search);
}
