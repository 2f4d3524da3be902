#include "platform/posix/names/search_table.h"

#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "platform/characters.h"
#include "platform/posix/entries/host_failure.h"
#include "platform/posix/grow_array.h"
#include "platform/posix/names/descriptors.h"
#include "platform/posix/names/host_path.h"
#include "platform/posix/system_calls.h"

namespace {

// Searches nest as the walk does, so the table is a stack: the deepest
// search is the last one. A slot freed out of order stays empty until the
// slots above it are gone.
Search** table = nullptr;
size_t tableSize = 0;
size_t tableCapacity = 0;
unsigned nextSerial = 1;
int openDescriptors = 0;
// No slot below this one holds a descriptor that may be given up, so the
// budget's search for one does not rescan the whole depth each time.
size_t firstClosable = 0;

// The directory strings of the searches in the chain: the deepest one's,
// NUL-terminated at its end.
char* chain = nullptr;
size_t chainCapacity = 0;

// The core's path buffer, when it told where it is (text null: none).
PathWatch watched = {nullptr, nullptr, nullptr};
// The first `watchedSame` bytes of that buffer were the chain's when they
// were last compared, and neither has been written below this offset since:
// the core's writes lower `*watched.writtenFrom`, the chain's lower this.
size_t watchedSame = 0;

const uint32_t kHandleMagic = 0x7a6f7276;

// The core's out-of-memory message, "メモリが足りないため処理を中断しました",
// as CP932 bytes: this layer is not compiled with the core's -fexec-charset.
const char* const kOutOfMemory =
    "\n\a"
    "\x83\x81\x83\x82\x83\x8a\x82\xaa\x91\xab\x82\xe8"
    "\x82\xc8\x82\xa2\x82\xbd\x82\xdf\x8f\x88\x97\x9d"
    "\x82\xf0\x92\x86\x92\x66\x82\xb5\x82\xdc\x82\xb5"
    "\x82\xbd";

void CloseSearchFd(Search* search) {
  if (search->fd < 0) return;
  SysClose(search->fd);
  search->fd = -1;
  --openDescriptors;
}

// A parent is live when its slot still holds it under the same serial; a
// freed parent is never looked at.
int ParentIsLive(const Search* search) {
  const Search* parent = search->parent;
  if (parent == nullptr || search->parentSlot >= tableSize) return 0;
  return table[search->parentSlot] == parent && parent->serial == search->parentSerial;
}

// Returns the deepest search in the chain, or null when there is none.
Search* DeepestInChain() {
  for (size_t i = tableSize; i-- > 0;) {
    if (table[i] != nullptr && table[i]->inChain) return table[i];
  }
  return nullptr;
}

// Notes that the chain's bytes from `at` on are about to be written.
void NoteChainWritten(size_t at) {
  if (at < watchedSame) watchedSame = at;
}

void GrowChain(size_t needed) {
  char* block = static_cast<char*>(GrowArray(chain, &chainCapacity, needed, 256, 1));
  if (block == nullptr) OutOfMemory();
  chain = block;
}

// Returns nonzero when a separator right after `search`'s directory is a
// character of its own: its string may end in a lead byte only if the
// separator that ended it was a "/", which never pairs.
int SeparatorStandsAlone(const Search* search, char separator) {
  return !(search->leadMayPair && separator == '\\');
}

// Returns the length of the longest common prefix of `a` and `b`, at most
// `limit` bytes.
size_t CommonPrefix(const char* a, const char* b, size_t limit) {
  if (memcmp(a, b, limit) == 0) return limit;
  size_t same = 0;
  while (a[same] == b[same]) ++same;
  return same;
}

// Returns nonzero when `search` holds a descriptor it can give up: it can
// get it back through its live parent.
int Closable(const Search* search) {
  return search != nullptr && search->fd >= 0 && ParentIsLive(search);
}

}  // namespace

static int CloseIdleSearchDescriptor();

void OutOfMemory() {
  WriteText(kStdout, kOutOfMemory);
  ProgramExit(1);
}

Search* AddSearch(const char* dir, size_t dirLength, size_t shared) {
  // Only searches hold descriptors worth giving back.
  SetSpareDescriptorSource(CloseIdleSearchDescriptor);
  Search** grown =
      static_cast<Search**>(GrowArray(table, &tableCapacity, tableSize + 1, 16, sizeof(Search*)));
  if (grown == nullptr) OutOfMemory();
  table = grown;
  Search* search = static_cast<Search*>(calloc(1, sizeof(Search)));
  if (search == nullptr) OutOfMemory();
  Search* deepest = DeepestInChain();
  if (deepest == nullptr) {
    GrowChain(dirLength + 1);
    NoteChainWritten(0);
    memcpy(chain, dir, dirLength);
    search->inChain = 1;
  } else if (dirLength >= deepest->dirLength &&
             (shared >= deepest->dirLength || memcmp(dir, chain, deepest->dirLength) == 0)) {
    GrowChain(dirLength + 1);
    NoteChainWritten(deepest->dirLength);
    memcpy(chain + deepest->dirLength, dir + deepest->dirLength, dirLength - deepest->dirLength);
    search->inChain = 1;
  }
  if (search->inChain) chain[dirLength] = '\0';
  search->dirLength = dirLength;
  // A backslash ended the directory as a character of its own; only a "/"
  // can follow a character that a backslash would not.
  search->leadMayPair =
      dirLength > 2 && dir[dirLength] == '/' && PairsWithBackslash(dir, dirLength);
  search->fd = -1;
  search->serial = nextSerial++;
  if (nextSerial == 0) nextSerial = 1;
  search->slot = static_cast<uint32_t>(tableSize);
  table[tableSize++] = search;
  return search;
}

const char* DeepestChainDir(const Search* search) {
  return search->inChain && DeepestInChain() == search ? chain : nullptr;
}

const char* InnermostChainDir() { return DeepestInChain() != nullptr ? chain : nullptr; }

int LinkToParent(Search* search, Search* parent, const char* name) {
  if (!search->inChain || !parent->inChain || parent->dirLength >= search->dirLength) return 0;
  size_t at = parent->dirLength;
  if (!IsSeparator(chain[at]) || !SeparatorStandsAlone(parent, chain[at])) return 0;
  while (at < search->dirLength && IsSeparator(chain[at])) ++at;
  size_t length = strlen(name);
  if (search->dirLength - at != length || memcmp(chain + at, name, length) != 0) return 0;
  search->parent = parent;
  search->parentSlot = parent->slot;
  search->parentSerial = parent->serial;
  search->nameStart = at;
  if (search->fd >= 0 && search->slot < firstClosable) firstClosable = search->slot;
  return 1;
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
  ++openDescriptors;
  if (parent->slot < firstClosable) firstClosable = parent->slot;
}

void EndSearch(Search* search) {
  table[search->slot] = nullptr;
  while (tableSize > 0 && table[tableSize - 1] == nullptr) --tableSize;
  if (firstClosable > tableSize) firstClosable = tableSize;
  Search* parent = ParentIsLive(search) ? search->parent : nullptr;
  if (parent != nullptr && parent->fd < 0 && search->fd >= 0) ReopenThroughDotDot(parent, search);
  CloseSearchFd(search);
  if (search->inChain) {
    Search* deepest = DeepestInChain();
    NoteChainWritten(deepest != nullptr ? deepest->dirLength : 0);
    if (deepest != nullptr) chain[deepest->dirLength] = '\0';
  }
  free(search->snapshot);
  free(search);
}

void StoreHandle(const Search* search, FindRecord* record) {
  uint32_t words[3] = {kHandleMagic, search->slot, search->serial};
  memcpy(record->reserved, words, sizeof words);
}

Search* SearchOfRecord(const FindRecord* record) {
  uint32_t words[3];
  memcpy(words, record->reserved, sizeof words);
  if (words[0] != kHandleMagic || words[1] >= tableSize) return nullptr;
  Search* search = table[words[1]];
  if (search == nullptr || search->serial != words[2]) return nullptr;
  return search;
}

void WatchPath(const PathWatch& watch) {
  watched = watch;
  watchedSame = 0;
}

void UnwatchPath(char* const* text) {
  if (watched.text != text) return;
  watched = PathWatch{nullptr, nullptr, nullptr};
  watchedSame = 0;
}

// SharedWithChain for the core's watched buffer, whose length it keeps:
// the bytes below both the last comparison's common prefix and the lowest
// offset written since are still what they were, the chain's; only the
// rest, at a walk's step a name or two, is compared.
static size_t SharedWithWatched(const char* path, size_t limit, size_t* length) {
  size_t pathLength = *watched.length;
  size_t end = pathLength < limit ? pathLength : limit;
  size_t from = watchedSame < *watched.writtenFrom ? watchedSame : *watched.writtenFrom;
  if (from > end) from = end;
  *watched.writtenFrom = kNothingWritten;
  watchedSame = from + CommonPrefix(path + from, chain + from, end - from);
  *length = pathLength;
  return watchedSame;
}

// Returns how many leading bytes `path` shares with the chain, at most
// `deepest`'s directory, and sets `*length` to the length of `path`. A walk's
// paths lie below the deepest search, so one pass over them does both: the
// comparison stops at a NUL, which the chain never holds, and only the short
// tail is measured. The chain itself is known without reading it, and the
// core's buffer from what changed since it was last compared.
static size_t SharedWithChain(const char* path, const Search* deepest, size_t* length) {
  size_t limit = deepest->dirLength;
  if (path == chain) {
    *length = limit;
    return limit;
  }
  if (watched.text != nullptr && path == *watched.text)
    return SharedWithWatched(path, limit, length);
  if (strncmp(path, chain, limit) == 0) {
    *length = limit + strlen(path + limit);
    return limit;
  }
  *length = strlen(path);
  return CommonPrefix(path, chain, *length < limit ? *length : limit);
}

Search* SearchHolding(const char* path, const char** rest) {
  Search* deepest = DeepestInChain();
  if (deepest == nullptr) return nullptr;
  size_t length;
  size_t same = SharedWithChain(path, deepest, &length);
  for (size_t i = deepest->slot + 1; i-- > 0;) {
    Search* search = table[i];
    if (search == nullptr || !search->inChain) continue;
    if (search->dirLength > same || search->dirLength >= length) continue;
    const char* after = path + search->dirLength;
    if (!IsSeparator(after[0]) || !SeparatorStandsAlone(search, after[0])) continue;
    // A shallower search's rest holds this one's, dot components and all.
    if (HasDotComponent(after)) return nullptr;
    *rest = after;
    return search;
  }
  return nullptr;
}

size_t ScanStartBelowChain(const char* spec, size_t* length) {
  Search* deepest = DeepestInChain();
  if (deepest == nullptr) {
    *length = strlen(spec);
    return 2;
  }
  size_t same = SharedWithChain(spec, deepest, length);
  if (deepest->dirLength < 2 || same < deepest->dirLength || deepest->dirLength >= *length)
    return 2;
  char separator = spec[deepest->dirLength];
  if (!IsSeparator(separator) || !SeparatorStandsAlone(deepest, separator)) return 2;
  return deepest->dirLength;
}

// Reopens `search` by its name in its parent, which must have a descriptor.
static int ReopenByName(Search* search) {
  char name[kMaxNameLength + 1];
  size_t length = search->dirLength - search->nameStart;
  if (length > static_cast<size_t>(kMaxNameLength)) {
    NoteFailure(ENOENT);
    return -1;
  }
  memcpy(name, chain + search->nameStart, length);
  name[length] = '\0';
  int fd = OpenDirectoryAt(search->parent->fd, name);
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
  for (size_t i = firstClosable; i < tableSize; ++i) {
    if (!Closable(table[i])) {
      if (i == firstClosable) ++firstClosable;
      continue;
    }
    if (i + 1 == tableSize) break;  // the deepest search is the one in use
    CloseSearchFd(table[i]);
    return 1;
  }
  return 0;
}

void FitDescriptorBudget(const Search* keep) {
  int budget = SearchDescriptorBudget();
  size_t i = firstClosable;
  while (openDescriptors > budget && i < tableSize) {
    Search* search = table[i];
    if (search != keep && Closable(search)) CloseSearchFd(search);
    if (i == firstClosable && !Closable(search)) ++firstClosable;
    ++i;
  }
}

void SetSearchFd(Search* search, int fd) {
  search->fd = fd;
  ++openDescriptors;
  if (search->slot < firstClosable && ParentIsLive(search)) firstClosable = search->slot;
  FitDescriptorBudget(search);
}
