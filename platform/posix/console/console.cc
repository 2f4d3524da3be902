// WriteText and WritePath: message text leaves in the locale's character
// set, paths leave as the host's own bytes with their control characters
// made visible.
#include <errno.h>
#include <iconv.h>
#include <string.h>

#include "platform/dos_services.h"
#include "platform/posix/console/console_locale.h"
#include "platform/posix/console/console_stream.h"
#include "platform/posix/console/console_text.h"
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

// Receives converted bytes.
typedef void (*ConvertedBytes)(void* context, const char* bytes, size_t length);

// Converts a whole message at once, so a double-byte character is never cut
// in two. A character the locale cannot show becomes "?".
static void Convert(iconv_t cd, const char* text, size_t length, ConvertedBytes put,
                    void* context) {
  char* in = const_cast<char*>(text);
  size_t inLeft = length;
  char buffer[512];
  while (inLeft > 0) {
    char* out = buffer;
    size_t outLeft = sizeof buffer;
    size_t result = iconv(cd, &in, &inLeft, &out, &outLeft);
    put(context, buffer, sizeof buffer - outLeft);
    if (result != static_cast<size_t>(-1) || errno == E2BIG) continue;
    // EILSEQ or EINVAL: an unmappable or truncated character.
    size_t skip = IsCp932Lead(static_cast<unsigned char>(*in)) && inLeft > 1 ? 2 : 1;
    in += skip;
    inLeft -= skip;
    put(context, "?", 1);
  }
  // Back to the initial shift state, so each message stands alone.
  char* out = buffer;
  size_t outLeft = sizeof buffer;
  iconv(cd, nullptr, nullptr, &out, &outLeft);
  put(context, buffer, sizeof buffer - outLeft);
}

static void AppendToStream(void* stream, const char* bytes, size_t length) {
  ConsoleAppend(*static_cast<int*>(stream), bytes, length);
}

namespace {

struct FixedBuffer {
  char* bytes;
  size_t room;
  size_t length;
};

}  // namespace

// Keeps what fits; the rest is dropped.
static void AppendToBuffer(void* buffer, const char* bytes, size_t length) {
  FixedBuffer* to = static_cast<FixedBuffer*>(buffer);
  size_t room = to->room - to->length;
  size_t kept = length < room ? length : room;
  memcpy(to->bytes + to->length, bytes, kept);
  to->length += kept;
}

// Queues `length` bytes of message text for `stream`, converted.
static void AppendText(int stream, const char* text, size_t length) {
  iconv_t cd = Converter();
  if (cd == kNoConverter) {
    ConsoleAppend(stream, text, length);
  } else {
    Convert(cd, text, length, AppendToStream, &stream);
  }
}

void WriteText(int stream, const char* text) {
  // The bell rings a terminal; in a file or a pipe it is a stray control
  // byte. 07h is never the second byte of a CP932 character.
  int rings = ConsoleRingsBell(stream);
  for (;;) {
    const char* bell = strchr(text, '\a');
    if (bell == nullptr) break;
    AppendText(stream, text, static_cast<size_t>(bell - text));
    if (rings) ConsoleAppend(stream, bell, 1);
    text = bell + 1;
  }
  AppendText(stream, text, strlen(text));
  ConsoleEndMessage(stream);
}

size_t TextInConsoleCharset(const char* text, char* out, size_t room) {
  FixedBuffer buffer = {out, room, 0};
  iconv_t cd = Converter();
  if (cd == kNoConverter) {
    AppendToBuffer(&buffer, text, strlen(text));
  } else {
    Convert(cd, text, strlen(text), AppendToBuffer, &buffer);
  }
  return buffer.length;
}

void WritePath(int stream, const char* path) {
  AppendShownPath(stream, path);
  ConsoleEndMessage(stream);
}
