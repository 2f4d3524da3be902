// The status line: while a run goes on past a delay, one line on standard
// error, a terminal zorv is no background job of, shows how many entries
// are gone and which directory is being emptied; never while standard
// output is a pipe, a FIFO or a socket, whose reader may show it on the
// same screen. It is erased before anything else zorv writes, at exit and
// on every ending signal, so nothing else on screen changes.
#ifndef ZORV_PLATFORM_POSIX_CONSOLE_PROGRESS_LINE_H_
#define ZORV_PLATFORM_POSIX_CONSOLE_PROGRESS_LINE_H_

// The delay before the line first shows, when the environment sets none.
const long kDefaultProgressDelayMs = 1000;

// Returns the delay in milliseconds that `setting` (the value of
// ZORV_PROGRESS_DELAY, or null) asks for: a plain decimal number, the
// largest delay for one too large to hold; kDefaultProgressDelayMs for
// anything else.
long ProgressDelayMs(const char* setting);

// Called by the walk's poll before each entry: draws the line once the
// delay has passed, and redraws it a few times a second. Reads the clock
// only every so many calls.
void ProgressTick();

// Called before zorv waits for a key, its question written: the line, when
// due, shows the state zorv waits in.
void ProgressBeforeWait();

// Erases the line if it is shown.
void ProgressErase();

// Erases the line if it is shown, from a signal handler (async-signal-safe).
void ProgressEraseInHandler();

#endif  // ZORV_PLATFORM_POSIX_CONSOLE_PROGRESS_LINE_H_
