// The read-only attributes zorv has cleared. Linux needs no mode change to
// unlink a name, so making a read-only entry normal before its removal
// changes only zorv's own view of that entry: a mode shared through a hard
// link, or owned by another user, is never touched. A view lasts until the
// name is gone or its attribute is written back.
#ifndef ZORV_PLATFORM_POSIX_ENTRIES_ATTRIBUTE_VIEWS_H_
#define ZORV_PLATFORM_POSIX_ENTRIES_ATTRIBUTE_VIEWS_H_

#include <sys/stat.h>

// Returns nonzero when some view is held, so callers can skip the look-ups
// the others need.
int HaveViews();

// Records that entry `name` of the directory `dir` (the inode `entry`) reads
// as writable. Returns 0, or nonzero when memory ran out.
int ClearReadOnlyView(const struct stat& dir, const char* name, const struct stat& entry);

// Returns nonzero when entry `name` of `dir` is still the inode `entry` and
// its read-only attribute is cleared in zorv's view.
int ReadOnlyCleared(const struct stat& dir, const char* name, const struct stat& entry);

// Forgets the view of `name` in `dir`. Returns nonzero when there was one.
int ForgetView(const struct stat& dir, const char* name);

#endif  // ZORV_PLATFORM_POSIX_ENTRIES_ATTRIBUTE_VIEWS_H_
