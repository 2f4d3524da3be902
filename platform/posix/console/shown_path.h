// Paths as zorv shows them on the console. A name on disk may hold control
// characters, and written raw they would move the cursor, retitle the
// window or make the terminal type a reply into zorv's own input. Each one
// is shown in a visible form instead, never with a backslash (it would
// read as a DOS path separator): caret notation (^[ for ESC, ^? for DEL)
// for the ASCII controls, "?" for the rest (1Ch, whose caret form is ^\,
// the C1 controls and whatever else the locale calls a control character).
//
// A path on a drive (X: first) is shown so that it can be pasted back,
// quoted, to name the same entry: every separator in it is shown as its
// first one (the walk joins names with backslashes, so a directory typed
// c:/dir shows c:/dir/sub/file, and one typed c:\dir keeps backslashes),
// a run of separators as one, and a path with none typed keeps the walk's
// backslashes. Separators are whole characters as the locale reads them: a
// second byte 5Ch (Shift-JIS, Big5, GBK) is part of its character and
// never shown as "/". Any other path, a host directory's, is shown with
// its separators as they are.
#ifndef ZORV_PLATFORM_POSIX_CONSOLE_SHOWN_PATH_H_
#define ZORV_PLATFORM_POSIX_CONSOLE_SHOWN_PATH_H_

#include <stddef.h>

// Queues `path` on `stream` with every control character made visible and
// a drive's separators as above. Other bytes pass as they are: paths are
// never converted.
void AppendShownPath(int stream, const char* path);

// Receives one character of a shown path: its bytes and the columns a
// terminal gives it (0 for a mark that joins the character before it).
typedef void (*ShownCharacter)(void* context, const char* bytes, size_t length, int columns);

// Hands the shown form of `path` to `put`, one character at a time.
void ShowPath(const char* path, ShownCharacter put, void* context);

#endif  // ZORV_PLATFORM_POSIX_CONSOLE_SHOWN_PATH_H_
