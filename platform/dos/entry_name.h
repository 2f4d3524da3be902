// Which names a DOS directory search may hand the walk. A damaged volume,
// or another system, can leave directory entries whose names DOS's own
// path parser reads as something else: "..." climbs two levels in DOSBox,
// a backslash inside a name is a separator, a lower-case letter is raised
// to its upper-case twin. Joined to their directory, such names would name
// a different entry, perhaps outside the tree, so the search skips them and
// they stay.
#ifndef ZORV_PLATFORM_DOS_ENTRY_NAME_H_
#define ZORV_PLATFORM_DOS_ENTRY_NAME_H_

// Returns 1 when `name`, the name a search returned for an entry with the
// attribute byte `attributes`, names exactly that entry when joined to its
// directory with a backslash: an 8.3 name of the bytes DOS itself writes,
// or the directories "." and ".." (which the walk takes as the
// directory's own only as a subdirectory's first two entries, and anywhere
// else as damage). Returns 0 for every other name. Reads no further than
// the NUL or the first 13 bytes, the name field of a find record: a name
// that fills them names nothing. Bytes are as NameByteKind says.
int NamesItsEntry(const char* name, unsigned attributes);

// Returns 1 for a byte that ends or changes a name as DOS's parser reads
// it, or separates: the NUL and other control bytes, the blank, path and
// wildcard characters, the other filename terminators and the lower-case
// letters that DOS raises before it compares; and for the dot.
int StopsName(unsigned char byte);

// What `byte` is in a name: kNameLeadByte when it begins a double-byte
// character (IsLeadByte), kNameStop when StopsName, 0 when it stands for
// itself. The platform answers it: DOS from a table made once with the
// lead bytes (platform/dos/lead_bytes.cc), the in-memory volume afresh.
const unsigned kNameLeadByte = 1;
const unsigned kNameStop = 2;
unsigned NameByteKind(unsigned char byte);

// Skips the bytes from `*at` on whose NameByteKind is 0, up to `limit`
// (not before `*at`) and no further, and returns the kind of the byte it
// stopped at, `*at` then pointing there; returns 0 when the byte at
// `limit` is 0 too. The run of bytes that stand for themselves is most of
// every name; the platform answers it, DOS in one tight loop.
unsigned SkipPlainBytes(const char** at, const char* limit);

// Returns 1 when every component of `path` ("X:" first, \ or / between
// components) fits 8.3 as it is typed: "." and "..", or at most eight
// bytes, one dot and at most three bytes (a double-byte character counts
// as two bytes).
int FitsEightDotThree(const char* path);

#endif  // ZORV_PLATFORM_DOS_ENTRY_NAME_H_
