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

// Returns nonzero once the core has said that the read-only bit decides
// nothing (ReadOnlyDecidesNothing): a listing's file type then stands for
// the entry's mode, its owner write bit taken as set.
int ReadOnlyIgnored();

// Sets `*mode` to the type a listing's `d_type` gives, owner bits all set.
// Returns 0 when the listing did not tell the type (DT_UNKNOWN).
int ModeOfListedType(unsigned char type, mode_t* mode);

#endif  // ZORV_PLATFORM_POSIX_ENTRIES_HOST_ATTRIBUTES_H_
