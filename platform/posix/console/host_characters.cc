// MeasureChar on the host: characters are the
// locale's own (LC_CTYPE, as the console takes it), so Shift-JIS, Big5, GBK,
// EUC and UTF-8 names split where their locale splits them.
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "platform/dos_services.h"
#include "platform/posix/console/console_locale.h"
#include "platform/posix/console/host_characters.h"

namespace {

// What one byte is at a character's start, learnt once per byte value: in
// a stateless encoding a byte that is a character alone (or begins none)
// is so whatever follows, so only the bytes that begin longer characters
// cost a call into the locale.
enum ByteKind : unsigned char { kAlone, kBeginsNone, kBeginsLonger };

// What MeasureChar has learnt of the locale, once.
struct {
  ByteKind kinds[256];
  int learnt;
  int asciiAlone;
} table;

void Learn() {
  InitConsoleLocale();
  table.learnt = 1;
  for (unsigned byte = 0; byte < 256; ++byte) table.kinds[byte] = kAlone;
  table.asciiAlone = 1;
  if (MB_CUR_MAX == 1) return;
  for (unsigned byte = 1; byte < 256; ++byte) {
    char text = static_cast<char>(byte);
    mbstate_t state;
    memset(&state, 0, sizeof state);
    size_t length = mbrlen(&text, 1, &state);
    if (length == static_cast<size_t>(-2)) table.kinds[byte] = kBeginsLonger;
    if (length == static_cast<size_t>(-1)) table.kinds[byte] = kBeginsNone;
  }
  table.asciiAlone = 1;
  for (unsigned byte = 1; byte < 0x80; ++byte)
    table.asciiAlone = table.asciiAlone && table.kinds[byte] == kAlone;
}

// MeasureChar for a byte that may begin a longer character, or before the
// table is learnt: out of line, so the common case costs no frame.
[[gnu::noinline]] int MeasureSlowly(const char* text) {
  if (!table.learnt) Learn();
  ByteKind kind = table.kinds[static_cast<unsigned char>(text[0])];
  if (kind == kAlone) return 1;
  if (kind == kBeginsNone) return kInvalidChar;
  size_t available = strnlen(text, MB_LEN_MAX);
  mbstate_t state;
  memset(&state, 0, sizeof state);
  size_t length = mbrlen(text, available, &state);
  if (length == static_cast<size_t>(-2)) return kPartialChar;
  // A NUL inside the sequence ends it as no character either.
  if (length == static_cast<size_t>(-1) || length == 0 || length > available) return kInvalidChar;
  return static_cast<int>(length);
}

}  // namespace

// Every byte of every name passes here: a byte that is a character alone
// is answered from the table.
int MeasureChar(const char* text) {
  if (table.learnt && table.kinds[static_cast<unsigned char>(text[0])] == kAlone) return 1;
  return MeasureSlowly(text);
}

int AsciiStandsAlone() {
  if (!table.learnt) Learn();
  return table.asciiAlone;
}
