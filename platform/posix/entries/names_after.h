// How many names a directory's search has still to return: what sizes the
// unlink pool's batches, from the count the search keeps of its records.
#ifndef ZORV_PLATFORM_POSIX_ENTRIES_NAMES_AFTER_H_
#define ZORV_PLATFORM_POSIX_ENTRIES_NAMES_AFTER_H_

#include "platform/posix/entries/search_table.h"

// The most names counted ahead: enough to share a directory's files out
// among the unlinkers in full batches.
const long kNamesCountedAhead = 512;

// Returns how many names follow, in `search`'s snapshot, the one it
// returned last, or kNamesCountedAhead when there are at least that many.
long NamesAfter(const Search* search);

#endif  // ZORV_PLATFORM_POSIX_ENTRIES_NAMES_AFTER_H_
