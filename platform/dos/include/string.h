// The string functions zorv's DOS build provides itself (platform/dos/string.cc,
// strtok.cc); there is no C library under the program.
#ifndef ZORV_DOS_STRING_H_
#define ZORV_DOS_STRING_H_

#include <stddef.h>

extern "C" {
// Returns the number of bytes before the NUL.
size_t strlen(const char* text);
// Returns the number of bytes before the NUL, at most `limit`.
size_t strnlen(const char* text, size_t limit);
// Returns <0, 0 or >0 as `a` sorts before, equal to or after `b` (unsigned bytes).
int strcmp(const char* a, const char* b);
// Appends `tail` to `text`; returns `text`.
char* strcat(char* text, const char* tail);
// Splits at any byte of `delimiters`; returns the next token or null.
char* strtok(char* text, const char* delimiters);
// Copies `size` bytes that do not overlap; returns `to`.
void* memcpy(void* to, const void* from, size_t size);
// Copies `size` bytes that may overlap; returns `to`.
void* memmove(void* to, const void* from, size_t size);
// Fills `size` bytes with `value`; returns `to`.
void* memset(void* to, int value, size_t size);
}

#endif  // ZORV_DOS_STRING_H_
