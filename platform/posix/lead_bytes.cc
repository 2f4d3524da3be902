#include "platform/dos_services.h"
#include "platform/posix/console_locale.h"
#include "platform/posix/double_byte.h"

// Host names are in the locale's character set: only a Shift-JIS locale has
// double-byte characters whose second byte can look like ASCII.
int IsLeadByte(unsigned char byte) {
  if (!LocaleIsShiftJis()) return 0;
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

int IsSecondByte(unsigned char byte) {
  return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

size_t HostCharLength(const char* text) {
  unsigned char first = static_cast<unsigned char>(text[0]);
  unsigned char second = static_cast<unsigned char>(text[1]);
  return IsLeadByte(first) && IsSecondByte(second) ? 2 : 1;
}

int JoinsAsOneName(const char* name) {
  for (const char* p = name; *p != '\0';) {
    size_t length = HostCharLength(p);
    if (length == 1) {
      if (*p == '\\') return 0;
      // A lone lead byte at the end would take the joining backslash as
      // its second byte.
      if (p[1] == '\0' && IsLeadByte(static_cast<unsigned char>(*p))) return 0;
    }
    p += length;
  }
  return 1;
}
