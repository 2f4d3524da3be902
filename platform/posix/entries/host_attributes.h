// DOS attribute bytes for host entries.
#ifndef ZORV_PLATFORM_POSIX_ENTRIES_HOST_ATTRIBUTES_H_
#define ZORV_PLATFORM_POSIX_ENTRIES_HOST_ATTRIBUTES_H_

#include <sys/types.h>

// Returns the attribute byte of an entry called `name` with type and mode
// `mode`: directory for a real directory; read-only when the owner write
// bit is clear (never for a link); hidden when the name begins with ".";
// system for anything but a regular file, directory or link; archive for
// every non-directory.
unsigned AttributesOf(mode_t mode, const char* name);

#endif  // ZORV_PLATFORM_POSIX_ENTRIES_HOST_ATTRIBUTES_H_
