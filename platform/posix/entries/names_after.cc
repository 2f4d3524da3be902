#include "platform/posix/entries/names_after.h"

#include <string.h>

// Returns the number of records of `search`'s snapshot from offset `from`,
// up to `to` or `most` of them; sets `*end` to where it stopped.
static long CountRecords(const Search* search, size_t from, size_t to, long most, size_t* end) {
  long count = 0;
  size_t at = from;
  // A record is a type byte, the name and its NUL.
  for (; at < to && count < most; ++count) at += strlen(search->snapshot + at + 1) + 2;
  *end = at;
  return count;
}

long NamesAfter(const Search* search) {
  // The last count: `counted` records from `from` to `to` in the search
  // numbered `serial`. A later call of the same search counts only the
  // records passed since and as many beyond: each record is counted twice,
  // however many calls there are.
  static unsigned serial = 0;
  static size_t from = 0;
  static size_t to = 0;
  static long counted = 0;
  size_t cursor = search->cursor;
  size_t used = search->snapshotUsed;
  size_t end;
  if (search->serial != serial || cursor < from || cursor > to || to > used) {
    serial = search->serial;
    counted = CountRecords(search, cursor, used, kNamesCountedAhead, &to);
  } else {
    counted -= CountRecords(search, from, cursor, kNamesCountedAhead, &end);
    counted += CountRecords(search, to, used, kNamesCountedAhead - counted, &to);
  }
  from = cursor;
  return counted;
}
