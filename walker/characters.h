// Where a character ends, for the whole program. Each platform says what
// its character set makes of a few bytes (MeasureChar: DOS from its
// lead-byte table, the host from its locale); everything that splits,
// raises, compares or joins names goes through these functions, so a
// second byte is never a separator, never a letter to raise or fold.
#ifndef ZORV_WALKER_CHARACTERS_H_
#define ZORV_WALKER_CHARACTERS_H_

#include <stddef.h>

#include "platform/dos_services.h"

// The longest character any platform measures, in bytes.
const size_t kMaxCharBytes = 8;

// Returns how many bytes the character at `text` (not at its NUL) takes: a
// whole character's length, 1 for a byte that begins none, and the rest of
// the text for a character the NUL cuts short.
size_t CharLength(const char* text);

// Returns nonzero when the character at `text` is one whole single byte
// from 01h to 7Fh: the only characters that separate, fold or are letters.
int IsAsciiChar(const char* text);

// How a text ends, as a scan from its first byte sees it; 0 for neither.
const unsigned kEndsInPartialChar = 1;  // the NUL cuts its last character short
const unsigned kEndsInBackslash = 2;    // its last character is a single-byte backslash

// Returns how `text` ends, given that its first `from` bytes ended as
// `state`: only the bytes from `from` on are scanned, unless those first
// bytes end inside a character.
unsigned EndAfter(unsigned state, const char* text, size_t from);

// Returns nonzero when `text` ends in a single-byte backslash.
int EndsWithBackslash(const char* text);

// Returns nonzero when a backslash appended to the first `length` bytes of
// `text` would not stand alone: their last character would take it in.
int PairsWithBackslash(const char* text, size_t length);

// Returns nonzero when `name`, joined to its directory as "dir\name" and
// followed by "\child", reads back as that name: it holds no single-byte
// backslash and the backslash after it stays a character of its own.
int JoinsAsOneName(const char* name);

// Returns nonzero when a name typed by the user reads one way only: it does
// not end inside a character, and no byte that begins no character is
// followed by a backslash or an ASCII letter, which another reading of
// that byte would take as its second byte.
int ReadsOneWay(const char* text);

// Raises the single-byte ASCII letters a-z of `text` to A-Z in place.
void RaiseAsciiLetters(char* text);

// Returns nonzero when `a` and `b` are equal but for the case of
// single-byte ASCII letters; every other byte must match exactly.
int EqualsIgnoringAsciiCase(const char* a, const char* b);

// Which cases of single-byte ASCII letters `text` holds.
const unsigned kHasLowerCase = 1;
const unsigned kHasUpperCase = 2;
unsigned AsciiLetterCases(const char* text);

// MeasureChar for a character set given by lead bytes (DOS's 6300h table):
// `isLead` tells whether text[0] is one; a lead byte pairs with any byte
// after it but the NUL.
inline int MeasureByLeadByte(int isLead, const char* text) {
  if (!isLead) return 1;
  return text[1] != '\0' ? 2 : kPartialChar;
}

#endif  // ZORV_WALKER_CHARACTERS_H_
