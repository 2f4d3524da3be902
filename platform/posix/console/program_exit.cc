#include <stdlib.h>

#include "platform/dos_services.h"
#include "platform/posix/console/console_stream.h"
#include "platform/posix/console/terminal.h"

void ProgramExit(int status) {
  ConsoleFlush();
  TerminalRestore();
  // A message standard output lost fails the run, as a file that stays does.
  exit(ConsoleOutputFailed() ? 1 : status);
}
