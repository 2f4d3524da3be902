#include "platform/dos_services.h"
#include "platform/posix/console_locale.h"

// Host names are in the locale's character set: only a Shift-JIS locale has
// double-byte characters whose second byte can look like ASCII.
int IsLeadByte(unsigned char byte) {
  if (!LocaleIsShiftJis()) return 0;
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}
