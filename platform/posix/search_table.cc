#include "platform/posix/search_table.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "platform/posix/descriptors.h"
#include "platform/posix/host_path.h"

namespace {

// Searches nest as the walk does, so the table is a stack: the deepest
// search is the last one. A slot freed out of order stays empty until the
// slots above it are gone.
Search** table = nullptr;
size_t tableSize = 0;
size_t tableCapacity = 0;
unsigned nextSerial = 1;
int openDescriptors = 0;

const uint32_t kHandleMagic = 0x7a6f7276;

// The core's out-of-memory message, "メモリが足りないため処理を中断しました",
// as CP932 bytes: this layer is not compiled with the core's -fexec-charset.
const char* const kOutOfMemory =
    "\n\a"
    "\x83\x81\x83\x82\x83\x8a\x82\xaa\x91\xab\x82\xe8"
    "\x82\xc8\x82\xa2\x82\xbd\x82\xdf\x8f\x88\x97\x9d"
    "\x82\xf0\x92\x86\x92\x66\x82\xb5\x82\xdc\x82\xb5"
    "\x82\xbd";

[[noreturn]] void OutOfMemory() {
  WriteText(kStdout, kOutOfMemory);
  ProgramExit(1);
}

void* AllocateZeroed(size_t size) {
  void* block = calloc(1, size);
  if (block == nullptr) OutOfMemory();
  return block;
}

void CloseSearchFd(Search* search) {
  if (search->fd < 0) return;
  close(search->fd);
  search->fd = -1;
  --openDescriptors;
}

int ParentIsLive(const Search* search) {
  return search->parent != nullptr && search->parent->serial == search->parentSerial;
}

}  // namespace

Search* AddSearch(const char* dir, size_t dirLength) {
  if (tableSize == tableCapacity) {
    size_t capacity = tableCapacity == 0 ? 16 : tableCapacity * 2;
    Search** grown = static_cast<Search**>(realloc(table, capacity * sizeof(Search*)));
    if (grown == nullptr) OutOfMemory();
    table = grown;
    tableCapacity = capacity;
  }
  Search* search = static_cast<Search*>(AllocateZeroed(sizeof(Search)));
  search->dir = static_cast<char*>(AllocateZeroed(dirLength + 1));
  memcpy(search->dir, dir, dirLength);
  search->dirLength = dirLength;
  search->fd = -1;
  search->serial = nextSerial++;
  if (nextSerial == 0) nextSerial = 1;
  table[tableSize++] = search;
  return search;
}

void EndSearch(Search* search) {
  for (size_t i = tableSize; i-- > 0;) {
    if (table[i] != search) continue;
    table[i] = nullptr;
    break;
  }
  while (tableSize > 0 && table[tableSize - 1] == nullptr) --tableSize;
  CloseSearchFd(search);
  // Dangling parent pointers are caught by the serial, never followed.
  search->serial = 0;
  free(search->dir);
  free(search->nameInParent);
  free(search->snapshot);
  free(search);
}

void StoreHandle(const Search* search, FindRecord* record) {
  uint32_t words[3] = {kHandleMagic, static_cast<uint32_t>(0), search->serial};
  for (size_t i = 0; i < tableSize; ++i) {
    if (table[i] == search) words[1] = static_cast<uint32_t>(i);
  }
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

Search* SearchHolding(const char* path, const char** rest) {
  for (size_t i = tableSize; i-- > 0;) {
    Search* search = table[i];
    if (search == nullptr) continue;
    if (strncmp(path, search->dir, search->dirLength) != 0) continue;
    const char* after = path + search->dirLength;
    if (!IsSeparator(after[0]) || HasDotComponent(after)) continue;
    *rest = after;
    return search;
  }
  return nullptr;
}

int SearchFd(Search* search) {
  if (search->fd >= 0) return search->fd;
  if (!ParentIsLive(search)) return -1;
  int parentFd = SearchFd(search->parent);
  if (parentFd < 0) return -1;
  int fd = OpenDirectoryAt(parentFd, search->nameInParent);
  if (fd < 0) return -1;
  struct stat st;
  // Reopened by name: only the very directory the search listed will do.
  if (fstat(fd, &st) != 0 || st.st_dev != search->dev || st.st_ino != search->ino) {
    close(fd);
    return -1;
  }
  SetSearchFd(search, fd);
  return fd;
}

// Shallow searches are idle the longest; a search with no parent to reopen
// it through keeps its descriptor.
int ReleaseSpareDescriptor() {
  for (size_t i = 0; i < tableSize; ++i) {
    Search* search = table[i];
    if (search == nullptr || search->fd < 0 || !ParentIsLive(search)) continue;
    if (i + 1 == tableSize) break;  // the deepest search is the one in use
    CloseSearchFd(search);
    return 1;
  }
  return 0;
}

void FitDescriptorBudget(const Search* keep) {
  int budget = SearchDescriptorBudget();
  while (openDescriptors > budget) {
    size_t i = 0;
    for (; i < tableSize; ++i) {
      Search* search = table[i];
      if (search != nullptr && search != keep && search->fd >= 0 && ParentIsLive(search)) break;
    }
    if (i == tableSize) return;
    CloseSearchFd(table[i]);
  }
}

void SetSearchFd(Search* search, int fd) {
  search->fd = fd;
  ++openDescriptors;
  FitDescriptorBudget(search);
}
