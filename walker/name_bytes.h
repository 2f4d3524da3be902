// Byte tests on names that know double-byte characters: the second byte of
// a Shift-JIS character may be 5Ch (a backslash) or a lower-case letter, and
// treating it as one would name a different path.
#ifndef ZORV_WALKER_NAME_BYTES_H_
#define ZORV_WALKER_NAME_BYTES_H_

#include <stddef.h>

// Returns the offset of the last character's first byte in `text`
// (length `length`, at least 1): the lead byte when the text ends in a
// double-byte character.
size_t LastCharacterOffset(const char* text, size_t length);

// Returns nonzero when `text` ends in a single-byte backslash.
int EndsWithBackslash(const char* text);

// Raises ASCII a-z to A-Z in place, leaving second bytes alone.
void RaiseAsciiLetters(char* text);

#endif  // ZORV_WALKER_NAME_BYTES_H_
