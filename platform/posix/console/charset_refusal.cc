// CharacterSetRefused on the host: a locale whose encoding keeps state
// between characters is refused, with one line that says why.
#include <stdlib.h>

#include "platform/dos_services.h"
#include "platform/posix/console/console_locale.h"
#include "platform/posix/console/console_stream.h"
#include "platform/posix/console/host_texts.h"

// Said once, before anything is read as a name.
static void ReportStatefulCharset(const char* charset) {
  ConsoleBeginLine();
  WriteText(kStderr, kStatefulCharsetStart);
  WritePath(kStderr, charset);
  WriteText(kStderr, kStatefulCharsetEnd);
  WriteText(kStderr, "\n");
  ConsoleEndLine();
}

int CharacterSetRefused() {
  InitConsoleLocale();
  // An encoding with shift states (ISO-2022) gives a byte a meaning that
  // depends on the bytes before it: no byte of a name could be trusted to
  // be what it looks like.
  if (mblen(nullptr, 0) == 0) return 0;
  ReportStatefulCharset(ConsoleCharset());
  return 1;
}
