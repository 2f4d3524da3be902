// DOS attribute bytes for host entries, and the one bit zorv may change.
#ifndef ZORV_PLATFORM_POSIX_HOST_ATTRIBUTES_H_
#define ZORV_PLATFORM_POSIX_HOST_ATTRIBUTES_H_

#include <sys/types.h>

// Returns the attribute byte of an entry called `name` with type and mode
// `mode`: directory for a real directory; read-only when the owner write
// bit is clear (never for a link); hidden when the name begins with ".";
// system for anything but a regular file, directory or link; archive for
// every non-directory.
unsigned AttributesOf(mode_t mode, const char* name);

// Returns 0 when the owner write bit of `name` in `dirFd` is clear
// (`readOnly` nonzero) or set, or when it is a link, which is left alone;
// nonzero on failure. Never follows a link and never opens the entry for
// reading (a device might act on it).
int SetOwnerWriteBit(int dirFd, const char* name, int readOnly);

#endif  // ZORV_PLATFORM_POSIX_HOST_ATTRIBUTES_H_
