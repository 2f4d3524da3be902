// Message text in the console's character set: for the console stream, and
// for output that is not a message of its own (the status line is
// assembled before it is written).
#ifndef ZORV_PLATFORM_POSIX_CONSOLE_CONSOLE_TEXT_H_
#define ZORV_PLATFORM_POSIX_CONSOLE_CONSOLE_TEXT_H_

#include <stddef.h>

// Converts `text` (message text, as WriteText takes it) into `out`, which
// holds `room` bytes. Returns the length of the result, no NUL added; what
// does not fit is dropped.
size_t TextInConsoleCharset(const char* text, char* out, size_t room);

// Receives converted bytes.
typedef void (*ConvertedBytes)(void* context, const char* bytes, size_t length);

// Converts `text` (message text) whole, so that a double-byte character is
// never cut in two, and hands the result to `put` in pieces. A character
// the locale cannot show becomes "?".
void ConvertText(const char* text, ConvertedBytes put, void* context);

#endif  // ZORV_PLATFORM_POSIX_CONSOLE_CONSOLE_TEXT_H_
