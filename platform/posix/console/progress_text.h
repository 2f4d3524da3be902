// The status line's text, "zorv: 12,345 件削除 C:\TMP\A\B", in the
// console's character set and fitted to the terminal's width.
#ifndef ZORV_PLATFORM_POSIX_CONSOLE_PROGRESS_TEXT_H_
#define ZORV_PLATFORM_POSIX_CONSOLE_PROGRESS_TEXT_H_

#include <stddef.h>

// Bytes that grow as they are appended to; `bytes` is malloc'ed.
struct LineText {
  char* bytes;
  size_t length;
  size_t capacity;
};

// Appends `length` bytes to `text`. Returns 0, or nonzero (nothing
// appended) when memory is short.
int AppendLineText(LineText* text, const char* bytes, size_t length);

// Appends the status line for `count` entries gone in `dir` to `text`, at
// most `columns` - 1 columns wide: a line that reaches the last column
// wraps on some terminals. A directory too long to fit loses its beginning
// to "...", whole characters at a time, so its deepest part shows. Returns
// 1, or 0 with `text` as it was when not even the count fits or memory is
// short.
int ComposeProgressLine(unsigned long count, const char* dir, int columns, LineText* text);

#endif  // ZORV_PLATFORM_POSIX_CONSOLE_PROGRESS_TEXT_H_
