// Double-byte characters in host names. Only a Shift-JIS locale has them,
// and there a lead byte pairs only with a real second byte, so a "/" or a
// control byte after a lead byte stays a byte of its own and can never hide
// inside a character.
#ifndef ZORV_PLATFORM_POSIX_DOUBLE_BYTE_H_
#define ZORV_PLATFORM_POSIX_DOUBLE_BYTE_H_

#include <stddef.h>

// Returns nonzero when `byte` may follow a lead byte in Shift-JIS (40h to
// 7Eh, 80h to FCh). 5Ch is one: in 表 (95h 5Ch) it is no backslash.
int IsSecondByte(unsigned char byte);

// Returns the length in bytes (1 or 2) of the character that starts at
// `text`, which must not be at its NUL.
size_t HostCharLength(const char* text);

// Returns nonzero when `name`, joined to its directory as "dir\name" and
// followed by "\child", reads back as that name: it holds no single-byte
// backslash and does not end in a lead byte that the next backslash would
// pair with.
int JoinsAsOneName(const char* name);

#endif  // ZORV_PLATFORM_POSIX_DOUBLE_BYTE_H_
