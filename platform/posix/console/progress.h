// What the status line counts and names, told by the services that delete
// and search (platform/posix/console/progress_line.h draws it).
#ifndef ZORV_PLATFORM_POSIX_CONSOLE_PROGRESS_H_
#define ZORV_PLATFORM_POSIX_CONSOLE_PROGRESS_H_

#include <stddef.h>

// Counts one entry more that zorv deleted or removed. Safe on any thread,
// and costs no system call.
void NoteEntryGone();

// Names the directory being emptied: the first `length` bytes of `dir`, a
// DOS-style path. Main thread only.
void NoteDirectoryEntered(const char* dir, size_t length);

#endif  // ZORV_PLATFORM_POSIX_CONSOLE_PROGRESS_H_
