// The entry a live search returned, as its record names it: the search's
// own descriptor and the name in its snapshot. No path is read.
#include "platform/posix/entries/found_entry.h"

#include <errno.h>
#include <string.h>

#include "platform/posix/entries/search_table.h"
#include "platform/posix/names/host_failure.h"

int EntryOfRecord(const FindRecord* found, HostEntry* entry) {
  StartEntry(entry);
  const char* name;
  Search* search = SearchOfEntry(found, &name);
  if (search == nullptr) {
    NoteFailure(EINVAL);
    return 0;
  }
  // SearchFd notes why: ENOENT when the directory was replaced meanwhile.
  int fd = SearchFd(search);
  if (fd < 0) return 0;
  entry->dirFd = fd;
  entry->search = search;
  entry->isLastReturned = IsLastReturned(search, found);
  strcpy(entry->name, name);
  return 1;
}
