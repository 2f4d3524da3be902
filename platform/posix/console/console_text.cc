// Message text (CP932, as WriteText takes it) in the locale's character
// set: converted through iconv, or passed as it is in a Shift-JIS locale.
#include "platform/posix/console/console_text.h"

#include <errno.h>
#include <iconv.h>
#include <string.h>

#include "platform/posix/console/console_locale.h"

static const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);
// The converter to the locale's character set, opened on first use.
static struct {
  iconv_t converter;
  int tried;
} conversion = {kNoConverter, 0};

// Returns the CP932 converter for the console, or kNoConverter when the
// bytes are to pass as they are (a Shift-JIS locale, or no converter on
// this system).
static iconv_t Converter() {
  if (conversion.tried) return conversion.converter;
  conversion.tried = 1;
  if (LocaleIsShiftJis()) return conversion.converter;
  conversion.converter = iconv_open(ConsoleCharset(), "CP932");
  // An exotic locale name iconv does not know: UTF-8 is the best guess.
  if (conversion.converter == kNoConverter) conversion.converter = iconv_open("UTF-8", "CP932");
  return conversion.converter;
}

// Lead bytes of CP932, to skip a whole character the target cannot show.
static int IsCp932Lead(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// Converts a whole message at once, so a double-byte character is never cut
// in two. A character the locale cannot show becomes "?".
static void Convert(iconv_t cd, const char* text, ConvertedBytes put, void* context) {
  char* in = const_cast<char*>(text);
  size_t inLeft = strlen(text);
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

void ConvertText(const char* text, ConvertedBytes put, void* context) {
  iconv_t cd = Converter();
  if (cd == kNoConverter) {
    put(context, text, strlen(text));
  } else {
    Convert(cd, text, put, context);
  }
}

size_t TextInConsoleCharset(const char* text, char* out, size_t room) {
  FixedBuffer buffer = {out, room, 0};
  ConvertText(text, AppendToBuffer, &buffer);
  return buffer.length;
}
