#include <stdlib.h>

#include "platform/dos_services.h"
#include "platform/posix/console_stream.h"

void ProgramExit(int status) {
  ConsoleFlush();
  exit(status);
}
