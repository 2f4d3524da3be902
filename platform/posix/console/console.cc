// WriteText and WritePath: message text leaves in the locale's character
// set, paths leave as the host's own bytes with their control characters
// made visible.
#include "platform/dos_services.h"
#include "platform/posix/console/console_stream.h"
#include "platform/posix/console/shown_path.h"

void WriteText(int stream, const char* text) {
  ConsoleAppendText(stream, text);
  ConsoleEndMessage(stream);
}

void WritePath(int stream, const char* path) {
  AppendShownPath(stream, path);
  ConsoleEndMessage(stream);
}
