// Byte tests on names that know double-byte characters: the second byte of
// a Shift-JIS character may be 5Ch (a backslash) or a lower-case letter, and
// treating it as one would name a different path.
#ifndef ZORV_WALKER_NAME_BYTES_H_
#define ZORV_WALKER_NAME_BYTES_H_

#include <stddef.h>
#include <stdint.h>

// The active code page's lead bytes, asked of the platform once per byte
// value, when first needed, and kept as a bit table: a walk scans every
// name it appends, and the platform's answer can be slow (a range list on
// DOS, the locale on a host).
class LeadBytes {
 public:
  LeadBytes() : filled(0) {}

  // Returns nonzero when `byte` begins a double-byte character.
  int Is(unsigned char byte) {
    if (!filled) Fill();
    return (bits[byte >> 3] >> (byte & 7)) & 1;
  }

 private:
  void Fill();

  uint8_t bits[32];
  int16_t filled;
};

// How a text ends, as a scan from its first byte sees it; 0 for neither.
// A lead byte at the very end has no second byte yet and counts as one
// byte; the next byte appended pairs with it.
const unsigned kEndsInLeadByte = 1;
const unsigned kEndsInBackslash = 2;  // its last character is a single-byte backslash

// Returns how a text that ended as `state` ends once `bytes` (`length` of
// them) are appended. Only the appended bytes are looked at.
unsigned EndAfter(LeadBytes* lead, unsigned state, const char* bytes, size_t length);

// Returns nonzero when `text` ends in a single-byte backslash.
int EndsWithBackslash(LeadBytes* lead, const char* text);

// Raises ASCII a-z to A-Z in place, leaving second bytes alone.
void RaiseAsciiLetters(LeadBytes* lead, char* text);

#endif  // ZORV_WALKER_NAME_BYTES_H_
