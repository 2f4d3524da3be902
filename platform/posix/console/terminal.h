// The terminal on standard input, in single-key mode (no line editing, no
// echo, signal keys still on) for the whole run, and put back as it was on
// every way out: exit, every signal that ends the program and a stop
// (Ctrl-Z).
#ifndef ZORV_PLATFORM_POSIX_CONSOLE_TERMINAL_H_
#define ZORV_PLATFORM_POSIX_CONSOLE_TERMINAL_H_

// On the first call, when standard input is a terminal: saves its settings,
// arranges their restoration at exit and at every ending signal, and
// enters single-key mode. Does nothing otherwise or later.
void TerminalInit();

// Installs the handlers of every ending signal and of a stop, when
// TerminalInit has not, and names what they do to the screen, both
// async-signal-safe: `atStop` before a stop (the status line erased),
// `atEnd` before the program ends (that, and standard output's line
// ended). Installs nothing the second time.
void TerminalWatchSignals(void (*atStop)(), void (*atEnd)());

// Puts the saved settings back if single-key mode is on. Safe to call more
// than once and from a signal handler.
void TerminalRestore();

#endif  // ZORV_PLATFORM_POSIX_CONSOLE_TERMINAL_H_
