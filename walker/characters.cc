/*
 * Walks names one character at a time, turning MeasureChar's answer at each character start into a
 * step, so bytes inside a multibyte character are passed over untested. Most loops step by
 * CharLength; those that must tell a cut-short or invalid character apart ask MeasureChar
 * themselves. Nothing is stored between calls: a caller that extends a text hands EndAfter's last
 * result back to it.
 */
#include "walker/characters.h"

#include <string.h>

size_t CharLength(const char* text) {
  int length = MeasureChar(text);
  if (length == kInvalidChar) return 1;
  // Stepping by the rest of the text lands exactly on the NUL, so callers' loops end there.
  if (length == kPartialChar) return strlen(text);
  return static_cast<size_t>(length);
}

int IsAsciiChar(const char* text) {
  unsigned char byte = static_cast<unsigned char>(text[0]);
  return byte != 0 && byte < 0x80 && MeasureChar(text) == 1;
}

static int IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

unsigned EndAfter(unsigned state, const char* text, size_t from) {
  // Bytes that end inside a character give no boundary to go on from.
  if (state & kEndsInPartialChar) from = 0;
  state = 0;
  for (const char* at = text + from; *at != '\0';) {
    int length = MeasureChar(at);
    if (length == kPartialChar) return kEndsInPartialChar;
    state = (length == 1 && *at == '\\') ? kEndsInBackslash : 0;
    at += length == kInvalidChar ? 1 : length;
  }
  return state;
}

int EndsWithBackslash(const char* text) { return (EndAfter(0, text, 0) & kEndsInBackslash) != 0; }

int PairsWithBackslash(const char* text, size_t length) {
  // The start of the last character within the first `length` bytes.
  size_t last = 0;
  // With a lead byte 81h, the two bytes 41h 81h leave `last` at 1 and `tail` at 1; the probe 81h
  // 5Ch then measures 2, more than `tail`, so the backslash is taken in.
  for (size_t at = 0; at < length;) {
    last = at;
    int measured = MeasureChar(text + at);
    at += measured > 0 ? static_cast<size_t>(measured) : 1;
    if (measured == kPartialChar) break;
  }
  size_t tail = length - last;
  // A tail of at most 7 bytes leaves room in `probe` for the backslash and the NUL.
  if (length == 0 || tail >= kMaxCharBytes) return 0;
  char probe[kMaxCharBytes + 1];
  memcpy(probe, text + last, tail);
  probe[tail] = '\\';
  probe[tail + 1] = '\0';
  int measured = MeasureChar(probe);
  return measured == kPartialChar || measured > static_cast<int>(tail);
}

int JoinsAsOneName(const char* name) {
  const char* at = name;
  while (*at != '\0') {
    if (IsAsciiChar(at) && *at == '\\') return 0;
    at += CharLength(at);
  }
  // The loop stopped on the NUL, so the difference is the whole length; an empty name gives 0 and
  // passes.
  return !PairsWithBackslash(name, static_cast<size_t>(at - name));
}

int ReadsOneWay(const char* text) {
  for (const char* at = text; *at != '\0';) {
    int length = MeasureChar(at);
    if (length == kPartialChar) return 0;
    if (length == kInvalidChar) {
      if (at[1] == '\\' || IsAsciiLetter(at[1])) return 0;
      length = 1;
    }
    at += length;
  }
  return 1;
}

void RaiseAsciiLetters(char* text) {
  while (*text != '\0') {
    // The range test comes first, so only bytes that look like a-z are measured here.
    if (*text >= 'a' && *text <= 'z' && IsAsciiChar(text)) {
      *text = static_cast<char>(*text - 'a' + 'A');
      ++text;
      continue;
    }
    text += CharLength(text);
  }
}

static char FoldAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

int EqualsIgnoringAsciiCase(const char* a, const char* b) {
  while (*a != '\0') {
    if (IsAsciiLetter(*a) && IsAsciiChar(a)) {
      // A letter's case twin is a single byte too: the bytes so far were
      // equal but for such letters, so `b` is at a character's start.
      if (FoldAscii(*a) != FoldAscii(*b)) return 0;
      ++a;
      ++b;
      continue;
    }
    // `b` may end inside these bytes: its NUL then differs.
    for (size_t length = CharLength(a); length > 0; --length) {
      if (*a++ != *b++) return 0;
    }
  }
  // `a` has ended; "AB" against "ABC" stops at 'C' and is unequal.
  return *b == '\0';
}

unsigned AsciiLetterCases(const char* text) {
  unsigned cases = 0;
  while (*text != '\0') {
    if (IsAsciiLetter(*text) && IsAsciiChar(text)) {
      // A-Z lie below 'a', so one comparison settles a letter's case; "Ab" yields both bits, 3.
      cases |= (*text >= 'a') ? kHasLowerCase : kHasUpperCase;
      ++text;
      continue;
    }
    text += CharLength(text);
  }
  return cases;
}
