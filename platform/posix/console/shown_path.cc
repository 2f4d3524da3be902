#include "platform/posix/console/shown_path.h"

#include <stdint.h>
#include <string.h>
#include <wchar.h>
#include <wctype.h>

#include "platform/characters.h"
#include "platform/dos_services.h"
#include "platform/posix/console/console_locale.h"
#include "platform/posix/console/console_stream.h"

namespace {

void AppendReplacement(int stream) { ConsoleAppend(stream, "?", 1); }

// Queues the visible form of the control character `code`.
void AppendControl(int stream, uint32_t code) {
  if ((code < 0x20 && code != 0x1C) || code == 0x7F) {
    char caret[2] = {'^', static_cast<char>(code == 0x7F ? '?' : code + 0x40)};
    ConsoleAppend(stream, caret, sizeof caret);
  } else {
    AppendReplacement(stream);
  }
}

int IsAsciiControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// A byte that is no character of the locale: 80h to 9Fh would be a C1
// control to a terminal in an 8-bit mode; any other passes.
void AppendStrayByte(int stream, const char* at) {
  unsigned char byte = static_cast<unsigned char>(*at);
  if (IsAsciiControl(byte) || (byte >= 0x80 && byte <= 0x9F)) {
    AppendControl(stream, byte);
  } else {
    ConsoleAppend(stream, at, 1);
  }
}

// Returns the length of the well-formed UTF-8 sequence at `at` and its code
// point in `code`, or 0 when there is none (overlong forms, surrogates and
// values past U+10FFFF included).
size_t DecodeUtf8(const unsigned char* at, uint32_t* code) {
  unsigned char first = at[0];
  size_t length;
  uint32_t value;
  if (first < 0x80) {
    *code = first;
    return 1;
  } else if (first >= 0xC2 && first <= 0xDF) {
    length = 2;
    value = first & 0x1F;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3;
    value = first & 0x0F;
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4;
    value = first & 0x07;
  } else {
    return 0;
  }
  for (size_t i = 1; i < length; ++i) {
    if ((at[i] & 0xC0) != 0x80) return 0;
    value = (value << 6) | (at[i] & 0x3F);
  }
  static const uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kSmallest[length] || value > 0x10FFFF) return 0;
  if (value >= 0xD800 && value <= 0xDFFF) return 0;
  *code = value;
  return length;
}

// UTF-8, which the console also assumes when the locale is plain ASCII.
void AppendUtf8(int stream, const char* path, int askLocale) {
  const unsigned char* at = reinterpret_cast<const unsigned char*>(path);
  while (*at != '\0') {
    uint32_t code;
    size_t length = DecodeUtf8(at, &code);
    if (length == 0) {
      AppendStrayByte(stream, reinterpret_cast<const char*>(at));
      ++at;
      continue;
    }
    int control = code < 0x20 || (code >= 0x7F && code <= 0x9F) ||
                  (askLocale && iswcntrl(static_cast<wint_t>(code)));
    if (control) {
      AppendControl(stream, code);
    } else {
      ConsoleAppend(stream, reinterpret_cast<const char*>(at), length);
    }
    at += length;
  }
}

// Shift-JIS: a lead byte with a real second byte is one character, and
// none of those is a control; a lone lead byte would swallow the byte
// after it on screen, so it is shown as "?".
void AppendShiftJis(int stream, const char* path) {
  for (const char* at = path; *at != '\0';) {
    int length = MeasureChar(at);
    unsigned char byte = static_cast<unsigned char>(*at);
    if (length >= 2) {
      ConsoleAppend(stream, at, static_cast<size_t>(length));
    } else if (length != 1) {
      AppendReplacement(stream);
      length = 1;
    } else if (IsAsciiControl(byte)) {
      AppendControl(stream, byte);
    } else {
      ConsoleAppend(stream, at, 1);
    }
    at += length;
  }
}

// Any other locale: its own idea of characters and of control characters.
void AppendByLocale(int stream, const char* path) {
  mbstate_t state;
  memset(&state, 0, sizeof state);
  const char* at = path;
  size_t left = strlen(path);
  while (left > 0) {
    wchar_t wide;
    size_t length = mbrtowc(&wide, at, left, &state);
    if (length == 0 || length > left) {
      // Not a character here (or an impossible NUL): one byte on its own.
      memset(&state, 0, sizeof state);
      AppendStrayByte(stream, at);
      length = 1;
    } else if (iswcntrl(static_cast<wint_t>(wide))) {
      AppendControl(stream, static_cast<uint32_t>(wide));
    } else {
      ConsoleAppend(stream, at, length);
    }
    at += length;
    left -= length;
  }
}

}  // namespace

void AppendShownPath(int stream, const char* path) {
  if (LocaleIsShiftJis()) {
    AppendShiftJis(stream, path);
  } else if (strcmp(ConsoleCharset(), "UTF-8") == 0) {
    // Plain ASCII locales get UTF-8 too; only a real UTF-8 locale knows
    // the control characters beyond C0 and C1.
    AppendUtf8(stream, path, LocaleIsUtf8());
  } else {
    AppendByLocale(stream, path);
  }
}
