// The one line said when mounts cannot be told apart. Its text is Japanese:
// CP932 in the binary, like every message, converted on the way out.
#include <string.h>

#include "platform/dos_services.h"
#include "platform/posix/console/console_stream.h"
#include "platform/posix/names/mounts.h"

void ReportMountsUnknown(int error) {
  static int said = 0;
  if (said) return;
  said = 1;
  ConsoleBeginLine();
  WriteText(kStderr,
            "zorv: マウントポイントを見分けられないため、サブディレクトリには入りません"
            " (statx: ");
  const char* text = strerror(error);
  ConsoleAppend(kStderr, text, strlen(text));
  WriteText(kStderr, ")\n");
  ConsoleEndLine();
}
