#include "platform/posix/console/shown_path.h"

#include <stdint.h>
#include <string.h>
#include <wchar.h>
#include <wctype.h>

#include "platform/dos_services.h"
#include "platform/posix/console/console_locale.h"
#include "platform/posix/console/console_stream.h"
#include "walker/characters.h"

namespace {

int IsSeparatorByte(char byte) { return byte == '\\' || byte == '/'; }

// Where the shown characters go, one at a time. With a `separator`, every
// separator of the path is shown as that one, and a run of them as one.
struct Sink {
  ShownCharacter put;
  void* context;
  char separator;      // 0: the bytes as they are
  int afterSeparator;  // the last character shown was a separator
};

// Every character reaches the sink whole, so a byte that comes alone is a
// character of its own: a 5Ch second byte always comes with its first.
void Put(Sink& sink, const char* bytes, size_t length, int columns) {
  if (sink.separator != 0 && length == 1 && IsSeparatorByte(bytes[0])) {
    // The walk joins a name with a backslash even after a separator typed
    // at the end (c:/dir/): one shown is enough, and names the same entry.
    if (sink.afterSeparator) return;
    sink.afterSeparator = 1;
    sink.put(sink.context, &sink.separator, 1, 1);
    return;
  }
  sink.afterSeparator = 0;
  sink.put(sink.context, bytes, length, columns);
}

void AppendReplacement(Sink& sink) { Put(sink, "?", 1, 1); }

// Queues the visible form of the control character `code`.
void AppendControl(Sink& sink, uint32_t code) {
  if ((code < 0x20 && code != 0x1C) || code == 0x7F) {
    char caret[2] = {'^', static_cast<char>(code == 0x7F ? '?' : code + 0x40)};
    Put(sink, caret, sizeof caret, 2);
  } else {
    AppendReplacement(sink);
  }
}

// The East Asian wide and fullwidth blocks, for a code point the locale
// cannot measure (a plain ASCII locale shows UTF-8 too).
int IsWideCode(uint32_t code) {
  static const uint32_t kWide[][2] = {
      {0x1100, 0x115F},   {0x2E80, 0x303E},   {0x3041, 0x33FF}, {0x3400, 0x4DBF},
      {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},   {0xAC00, 0xD7A3}, {0xF900, 0xFAFF},
      {0xFE30, 0xFE4F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6}, {0x1F300, 0x1F64F},
      {0x1F900, 0x1F9FF}, {0x20000, 0x3FFFD},
  };
  for (const auto& range : kWide) {
    if (code >= range[0] && code <= range[1]) return 1;
  }
  return 0;
}

// Returns the columns a terminal gives the character `code`: the locale's
// own measure where it has one.
int ColumnsOf(uint32_t code, int askLocale) {
  if (askLocale) {
    int columns = wcwidth(static_cast<wchar_t>(code));
    if (columns >= 0) return columns;
  }
  return IsWideCode(code) ? 2 : 1;
}

int IsAsciiControl(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// A byte that is no character of the locale: 80h to 9Fh would be a C1
// control to a terminal in an 8-bit mode; any other passes.
void AppendStrayByte(Sink& sink, const char* at) {
  unsigned char byte = static_cast<unsigned char>(*at);
  if (IsAsciiControl(byte) || (byte >= 0x80 && byte <= 0x9F)) {
    AppendControl(sink, byte);
  } else {
    // A terminal shows a byte it cannot read as one replacement mark.
    Put(sink, at, 1, 1);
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
void AppendUtf8(Sink& sink, const char* path, int askLocale) {
  const unsigned char* at = reinterpret_cast<const unsigned char*>(path);
  while (*at != '\0') {
    uint32_t code;
    size_t length = DecodeUtf8(at, &code);
    if (length == 0) {
      AppendStrayByte(sink, reinterpret_cast<const char*>(at));
      ++at;
      continue;
    }
    int control = code < 0x20 || (code >= 0x7F && code <= 0x9F) ||
                  (askLocale && iswcntrl(static_cast<wint_t>(code)));
    if (control) {
      AppendControl(sink, code);
    } else {
      Put(sink, reinterpret_cast<const char*>(at), length, ColumnsOf(code, askLocale));
    }
    at += length;
  }
}

// Shift-JIS: a lead byte with a real second byte is one character, and
// none of those is a control; a lone lead byte would swallow the byte
// after it on screen, so it is shown as "?". A double-byte character
// takes two columns, a single byte (half-width katakana too) one.
void AppendShiftJis(Sink& sink, const char* path) {
  for (const char* at = path; *at != '\0';) {
    int length = MeasureChar(at);
    unsigned char byte = static_cast<unsigned char>(*at);
    if (length >= 2) {
      Put(sink, at, static_cast<size_t>(length), 2);
    } else if (length != 1) {
      AppendReplacement(sink);
      length = 1;
    } else if (IsAsciiControl(byte)) {
      AppendControl(sink, byte);
    } else {
      Put(sink, at, 1, 1);
    }
    at += length;
  }
}

// Any other locale: its own idea of characters and of control characters.
void AppendByLocale(Sink& sink, const char* path) {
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
      AppendStrayByte(sink, at);
      length = 1;
    } else if (iswcntrl(static_cast<wint_t>(wide))) {
      AppendControl(sink, static_cast<uint32_t>(wide));
    } else {
      int columns = wcwidth(wide);
      Put(sink, at, length, columns < 0 ? 1 : columns);
    }
    at += length;
    left -= length;
  }
}

// Hands `path` to `sink` character by character, as the locale reads it.
void Decode(Sink& sink, const char* path) {
  if (LocaleIsShiftJis()) {
    AppendShiftJis(sink, path);
  } else if (strcmp(ConsoleCharset(), "UTF-8") == 0) {
    // Plain ASCII locales get UTF-8 too; only a real UTF-8 locale knows
    // the control characters beyond C0 and C1, and the columns.
    AppendUtf8(sink, path, LocaleIsUtf8());
  } else {
    AppendByLocale(sink, path);
  }
}

void NoteFirstSeparator(void* first, const char* bytes, size_t length, int) {
  char* found = static_cast<char*>(first);
  if (*found == 0 && length == 1 && IsSeparatorByte(bytes[0])) *found = bytes[0];
}

// Returns the separator a drive's path is shown with: its first one, the
// one typed after the drive or in the directory's first names (the walk's
// own backslashes come after everything typed), read by the same rule as
// the path is shown by, so a second byte 5Ch is never taken for it; 0 for
// a path without one.
char ShownSeparator(const char* path) {
  char first = 0;
  Sink finder = {NoteFirstSeparator, &first, 0, 0};
  Decode(finder, path);
  return first;
}

void AppendToStream(void* stream, const char* bytes, size_t length, int) {
  ConsoleAppend(*static_cast<int*>(stream), bytes, length);
}

}  // namespace

void ShowPath(const char* path, ShownCharacter put, void* context) {
  // A drive's path (X: first) is one the walk built, or one typed; any
  // other (a host directory, a word such as /:x) keeps its separators as
  // they are.
  int onDrive = path[0] != '\0' && !IsSeparatorByte(path[0]) && path[1] == ':';
  Sink sink = {put, context, onDrive ? ShownSeparator(path) : '\0', 0};
  Decode(sink, path);
}

void AppendShownPath(int stream, const char* path) { ShowPath(path, AppendToStream, &stream); }
