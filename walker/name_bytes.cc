#include "walker/name_bytes.h"

#include <string.h>

#include "platform/dos_services.h"

// A lead byte at the very end has no second byte; it counts as one byte.
static int StartsDoubleByte(const char* at) {
  return IsLeadByte(static_cast<unsigned char>(at[0])) && at[1] != '\0';
}

size_t LastCharacterOffset(const char* text, size_t length) {
  size_t offset = 0;
  size_t last = 0;
  while (offset < length) {
    last = offset;
    offset += StartsDoubleByte(text + offset) ? 2 : 1;
  }
  return last;
}

int EndsWithBackslash(const char* text) {
  size_t length = strlen(text);
  if (length == 0) return 0;
  size_t last = LastCharacterOffset(text, length);
  return last == length - 1 && text[last] == '\\';
}

void RaiseAsciiLetters(char* text) {
  while (*text != '\0') {
    if (StartsDoubleByte(text)) {
      text += 2;
      continue;
    }
    if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 'a' + 'A');
    ++text;
  }
}
