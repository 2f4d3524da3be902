/*
 * Scans names forward from their first byte, because only that tells a real backslash from a 5Ch
 * that is the second half of a character; the bit table answers each lead-byte test.
 */
#include "walker/name_bytes.h"

#include <string.h>

#include "platform/dos_services.h"

void LeadBytes::Fill() {
  memset(bits, 0, sizeof bits);
  for (unsigned byte = 0; byte < 256; ++byte) {
    if (IsLeadByte(static_cast<unsigned char>(byte))) {
      // Byte 81h, for instance, is bit 1 of bits[16]: 81h >> 3 is 16 and 81h & 7 is 1.
      bits[byte >> 3] = static_cast<uint8_t>(bits[byte >> 3] | (1u << (byte & 7)));
    }
  }
  filled = 1;
}

unsigned EndAfter(LeadBytes* lead, unsigned state, const char* bytes, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    unsigned char byte = static_cast<unsigned char>(bytes[i]);
    // If 83h is a lead byte, 83h 5Ch ends as 0, while 5Ch alone ends as kEndsInBackslash.
    if (state & kEndsInLeadByte) {
      state = 0;  // the second byte of a character, whatever it is
    } else {
      state = (lead->Is(byte) ? kEndsInLeadByte : 0) | (byte == '\\' ? kEndsInBackslash : 0);
    }
  }
  return state;
}

int EndsWithBackslash(LeadBytes* lead, const char* text) {
  return (EndAfter(lead, 0, text, strlen(text)) & kEndsInBackslash) != 0;
}

void RaiseAsciiLetters(LeadBytes* lead, char* text) {
  while (*text != '\0') {
    // A lead byte at the very end has no second byte to skip.
    if (lead->Is(static_cast<unsigned char>(*text)) && text[1] != '\0') {
      text += 2;
      continue;
    }
    if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 'a' + 'A');
    ++text;
  }
}
