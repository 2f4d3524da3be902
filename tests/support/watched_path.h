// The walk's path buffer as the in-memory volume watches it: at every
// service given the buffer's text, the bytes below the lowest offset the
// core says it wrote must be those the last service saw, or the process
// aborts with the two texts on standard error. Every test that walks a
// tree so checks what the host relies on to compare less.
#ifndef ZORV_TESTS_SUPPORT_WATCHED_PATH_H_
#define ZORV_TESTS_SUPPORT_WATCHED_PATH_H_

#include "platform/dos_services.h"

namespace memvol {

// Checks `path` against what the last look at the watched buffer saw, when
// it is that buffer's text, and looks again; any other path is let be.
void LookAtWatchedPath(const char* path);

// Returns the watch the core gave last, or null when none is live.
const PathWatch* WatchedPath();

}  // namespace memvol

#endif  // ZORV_TESTS_SUPPORT_WATCHED_PATH_H_
