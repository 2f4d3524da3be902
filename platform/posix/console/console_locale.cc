#include "platform/posix/console/console_locale.h"

#include <ctype.h>
#include <langinfo.h>
#include <locale.h>
#include <string.h>

// The locale as InitConsoleLocale found it.
static struct {
  int initialised;
  int shiftJis;
  int utf8;
  const char* charset;
} found = {0, 0, 0, "UTF-8"};

// Returns nonzero when `name` equals `wanted` ignoring case, "-" and "_",
// so SHIFT_JIS, Shift-JIS and shiftjis are one name.
static int SameCharsetName(const char* name, const char* wanted) {
  for (;;) {
    while (*name == '-' || *name == '_') ++name;
    while (*wanted == '-' || *wanted == '_') ++wanted;
    if (*name == '\0' || *wanted == '\0') return *name == *wanted;
    if (toupper(static_cast<unsigned char>(*name)) != toupper(static_cast<unsigned char>(*wanted)))
      return 0;
    ++name;
    ++wanted;
  }
}

static int IsShiftJisName(const char* name) {
  static const char* const kNames[] = {"SHIFT_JIS", "SJIS", "CP932", "WINDOWS-31J", "MS_KANJI"};
  for (const char* known : kNames) {
    if (SameCharsetName(name, known)) return 1;
  }
  return 0;
}

// A plain C or POSIX locale says ASCII, which cannot show Japanese at all;
// UTF-8 is what a modern terminal shows then.
static int IsAsciiName(const char* name) {
  static const char* const kNames[] = {"ANSI_X3.4-1968", "ASCII", "US-ASCII", "646"};
  for (const char* known : kNames) {
    if (SameCharsetName(name, known)) return 1;
  }
  return 0;
}

void InitConsoleLocale() {
  if (found.initialised) return;
  found.initialised = 1;
  setlocale(LC_CTYPE, "");
  // The C library's reasons (strerror) in the user's language, already in
  // the character set LC_CTYPE names. No other category: numbers, dates
  // and collation stay the C locale's.
  setlocale(LC_MESSAGES, "");
  const char* codeset = nl_langinfo(CODESET);
  if (codeset == nullptr || codeset[0] == '\0' || IsAsciiName(codeset)) return;
  found.shiftJis = IsShiftJisName(codeset);
  found.utf8 = SameCharsetName(codeset, "UTF-8");
  // nl_langinfo's buffer may be overwritten by later locale calls; there
  // are none after this one.
  found.charset = codeset;
}

int LocaleIsShiftJis() {
  InitConsoleLocale();
  return found.shiftJis;
}

int LocaleIsUtf8() {
  InitConsoleLocale();
  return found.utf8;
}

const char* ConsoleCharset() {
  InitConsoleLocale();
  return found.charset;
}
