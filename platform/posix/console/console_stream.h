// Byte output to standard output and standard error with zorv's buffering:
// standard output goes out after every message while it is a terminal, so a
// question is on screen before zorv waits, and is buffered otherwise;
// standard error always goes out at once. Output ends like a line: at exit,
// and on a signal that ends zorv, standard output gets a newline when the
// last byte it showed was none.
#ifndef ZORV_PLATFORM_POSIX_CONSOLE_CONSOLE_STREAM_H_
#define ZORV_PLATFORM_POSIX_CONSOLE_CONSOLE_STREAM_H_

#include <stddef.h>

// Queues `length` bytes for `stream` (kStdout or kStderr; others are
// dropped). The first call also arranges the flush at exit.
void ConsoleAppend(int stream, const char* bytes, size_t length);

// Queues the message text `text` (CP932) for `stream`, in the locale's
// character set.
void ConsoleAppendText(int stream, const char* text);

// Ends one message on `stream`: writes it out unless the stream is buffered.
void ConsoleEndMessage(int stream);

// Writes out everything queued on both streams.
void ConsoleFlush();

// Begins one line on standard error, which then goes out whole at
// ConsoleEndLine, in one write. When standard output is the same terminal
// and what it shows last ends mid-line, a newline comes first, so the line
// never runs on from a message.
void ConsoleBeginLine();
void ConsoleEndLine();

// Returns nonzero when `stream` is a terminal, the only place a bell rings.
int ConsoleRingsBell(int stream);

// Returns nonzero once a write to standard output has failed. The failure
// was then said on standard error, and nothing more goes to standard output.
int ConsoleOutputFailed();

// Returns nonzero when standard output is the terminal standard error is
// and what it shows last ends mid-line, where a line drawn over the
// current one would hide part of a message.
int ConsoleMidLine();

// Names the functions that erase a line drawn over the current one (the
// status line's): `erase` is called before every write to either stream
// and at exit, so that the line never shows beside what zorv writes;
// `eraseInHandler`, async-signal-safe, at a stop and at an ending signal,
// before standard output's line is ended. Null: none.
void ConsoleSetLineEraser(void (*erase)(), void (*eraseInHandler)());

// Writes all `length` bytes to `fd` despite short writes and interrupted
// calls. Returns 0, or the errno of a real failure (a closed pipe, a full
// disk). Async-signal-safe.
int ConsoleWriteAll(int fd, const char* bytes, size_t length);

#endif  // ZORV_PLATFORM_POSIX_CONSOLE_CONSOLE_STREAM_H_
