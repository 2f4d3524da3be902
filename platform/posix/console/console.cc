// WriteText and WritePath: message text leaves in the locale's character
// set, paths leave as the host's own bytes with their control characters
// made visible.
#include <errno.h>
#include <iconv.h>
#include <string.h>

#include "platform/dos_services.h"
#include "platform/posix/console/console_locale.h"
#include "platform/posix/console/console_stream.h"
#include "platform/posix/console/shown_path.h"

static const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);
static iconv_t converter = kNoConverter;
static int converterTried = 0;

// Returns the CP932 converter for the console, or kNoConverter when the
// bytes are to pass as they are (a Shift-JIS locale, or no converter on
// this system).
static iconv_t Converter() {
  if (converterTried) return converter;
  converterTried = 1;
  if (LocaleIsShiftJis()) return converter;
  converter = iconv_open(ConsoleCharset(), "CP932");
  // An exotic locale name iconv does not know: UTF-8 is the best guess.
  if (converter == kNoConverter) converter = iconv_open("UTF-8", "CP932");
  return converter;
}

// Lead bytes of CP932, to skip a whole character the target cannot show.
static int IsCp932Lead(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// Converts a whole message at once, so a double-byte character is never cut
// in two. A character the locale cannot show becomes "?".
static void WriteConverted(int stream, iconv_t cd, const char* text) {
  char* in = const_cast<char*>(text);
  size_t inLeft = strlen(text);
  char buffer[512];
  while (inLeft > 0) {
    char* out = buffer;
    size_t outLeft = sizeof buffer;
    size_t result = iconv(cd, &in, &inLeft, &out, &outLeft);
    ConsoleAppend(stream, buffer, sizeof buffer - outLeft);
    if (result != static_cast<size_t>(-1) || errno == E2BIG) continue;
    // EILSEQ or EINVAL: an unmappable or truncated character.
    size_t skip = IsCp932Lead(static_cast<unsigned char>(*in)) && inLeft > 1 ? 2 : 1;
    in += skip;
    inLeft -= skip;
    ConsoleAppend(stream, "?", 1);
  }
  // Back to the initial shift state, so each message stands alone.
  char* out = buffer;
  size_t outLeft = sizeof buffer;
  iconv(cd, nullptr, nullptr, &out, &outLeft);
  ConsoleAppend(stream, buffer, sizeof buffer - outLeft);
}

void WriteText(int stream, const char* text) {
  iconv_t cd = Converter();
  if (cd == kNoConverter) {
    ConsoleAppend(stream, text, strlen(text));
  } else {
    WriteConverted(stream, cd, text);
  }
  ConsoleEndMessage(stream);
}

void WritePath(int stream, const char* path) {
  AppendShownPath(stream, path);
  ConsoleEndMessage(stream);
}
