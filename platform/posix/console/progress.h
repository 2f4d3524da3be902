// What the status line counts and names, told by the services that delete
// and search (platform/posix/console/progress_line.h draws it).
#ifndef ZORV_PLATFORM_POSIX_CONSOLE_PROGRESS_H_
#define ZORV_PLATFORM_POSIX_CONSOLE_PROGRESS_H_

#include <stddef.h>

// Counts one entry more that zorv deleted or removed. Safe on any thread,
// and costs no system call.
void NoteEntryGone();

// Names the directory being emptied: the first `length` bytes of `dir`, a
// DOS-style path, copied. Main thread only.
void NoteDirectoryEntered(const char* dir, size_t length);

// Names it as whatever `current` returns when the line is drawn: a
// NUL-terminated DOS-style path its owner keeps up to date, or null for
// none. A deep walk then copies no path per directory. Main thread only.
void NoteDirectoryKept(const char* (*current)());

#endif  // ZORV_PLATFORM_POSIX_CONSOLE_PROGRESS_H_
