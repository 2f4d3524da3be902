// What each byte is in a DOS name: the bytes DOS's parser stops at, and the
// kinds the platform keeps for every byte value with its lead bytes.
#ifndef ZORV_PLATFORM_DOS_NAME_BYTES_H_
#define ZORV_PLATFORM_DOS_NAME_BYTES_H_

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

#endif  // ZORV_PLATFORM_DOS_NAME_BYTES_H_
