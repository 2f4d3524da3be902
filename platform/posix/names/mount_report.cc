// The one line said when mounts cannot be told apart.
#include <string.h>

#include "platform/dos_services.h"
#include "platform/posix/console/console_stream.h"
#include "platform/posix/console/host_texts.h"
#include "platform/posix/names/mounts.h"

void ReportMountsUnknown(int error) {
  static int said = 0;
  if (said) return;
  said = 1;
  ConsoleBeginLine();
  WriteText(kStderr, kMountsUnknownText);
  const char* text = strerror(error);
  ConsoleAppend(kStderr, text, strlen(text));
  WriteText(kStderr, ")\n");
  ConsoleEndLine();
}
