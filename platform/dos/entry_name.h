// Which names a DOS directory search may hand the walk. A damaged volume,
// or another system, can leave directory entries whose names DOS's own
// path parser reads as something else: "..." climbs two levels in DOSBox,
// a backslash inside a name is a separator, a lower-case letter is raised
// to its upper-case twin. Joined to their directory, such names would name
// a different entry, perhaps outside the tree, so the search skips them and
// they stay.
#ifndef ZORV_PLATFORM_DOS_ENTRY_NAME_H_
#define ZORV_PLATFORM_DOS_ENTRY_NAME_H_

#include "platform/dos/name_bytes.h"

// Returns 1 when `name`, the name a search returned for an entry with the
// attribute byte `attributes`, names exactly that entry when joined to its
// directory with a backslash: an 8.3 name of the bytes DOS itself writes,
// or the directories "." and ".." (which the walk takes as the
// directory's own only as a subdirectory's first two entries, and anywhere
// else as damage). Returns 0 for every other name. Reads no further than
// the NUL or the first 13 bytes, the name field of a find record: a name
// that fills them names nothing. Bytes are as NameByteKind says.
int NamesItsEntry(const char* name, unsigned attributes);

// Returns 1 when every component of `path` ("X:" first, \ or / between
// components) fits 8.3 as it is typed: "." and "..", or at most eight
// bytes, one dot and at most three bytes (a double-byte character counts
// as two bytes).
int FitsEightDotThree(const char* path);

#endif  // ZORV_PLATFORM_DOS_ENTRY_NAME_H_
