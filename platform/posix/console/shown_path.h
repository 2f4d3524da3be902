// Paths as zorv shows them on the console. A name on disk may hold control
// characters, and written raw they would move the cursor, retitle the
// window or make the terminal type a reply into zorv's own input. Each one
// is shown in a visible form instead, never with a backslash (it would
// read as a DOS path separator): caret notation (^[ for ESC, ^? for DEL)
// for the ASCII controls, "?" for the rest (1Ch, whose caret form is ^\,
// the C1 controls and whatever else the locale calls a control character).
#ifndef ZORV_PLATFORM_POSIX_CONSOLE_SHOWN_PATH_H_
#define ZORV_PLATFORM_POSIX_CONSOLE_SHOWN_PATH_H_

// Queues `path` on `stream` with every control character made visible.
// Other bytes pass as they are: paths are never converted.
void AppendShownPath(int stream, const char* path);

#endif  // ZORV_PLATFORM_POSIX_CONSOLE_SHOWN_PATH_H_
