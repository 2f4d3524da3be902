#include "platform/posix/console/terminal.h"

#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

// Signals whose default action ends the program (SIGKILL cannot be caught):
// each restores the terminal and then ends zorv with the same signal, so
// its caller sees how it ended. The real-time signals join them at run time.
static const int kEndingSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGIO
    SIGIO,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

// What the signal handlers reach stays in variables of its own, below;
// the rest is set up once, by the main thread.
static struct {
  int initialised;
  int handlersInstalled;
} setUp = {0, 0};

static struct termios saved;
static volatile sig_atomic_t haveSaved = 0;
static volatile sig_atomic_t keyModeOn = 0;
// The ending signals, Ctrl-Z's and SIGCONT: every signal whose handler
// changes the terminal. Filled before any handler is installed.
static sigset_t terminalSignals;
// What the handlers do to the screen, named by TerminalWatchSignals.
static struct {
  void (*volatile atStop)();
  void (*volatile atEnd)();
} handlers = {nullptr, nullptr};
// Where the handlers run when the fault is a stack overflow.
static char alternateStack[64 * 1024];

// Only the foreground job may set its controlling terminal; a background
// one would be stopped by SIGTTOU. A terminal that is not zorv's controlling
// one (tcgetpgrp fails) has no jobs to respect. Async-signal-safe.
static int InForeground() {
  pid_t foreground = tcgetpgrp(STDIN_FILENO);
  return foreground == -1 || foreground == getpgrp();
}

// Returns 0 when `mode` was set. Async-signal-safe.
static int SetMode(const struct termios* mode) {
  int result;
  do {
    result = tcsetattr(STDIN_FILENO, TCSANOW, mode);
  } while (result != 0 && errno == EINTR);
  return result;
}

// Async-signal-safe: it runs again when zorv is continued after a stop.
// No handler runs between the flag and the mode.
static void EnterKeyMode() {
  if (!haveSaved || !InForeground()) return;
  struct termios mode = saved;
  mode.c_lflag &= ~(ICANON | ECHO);
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  sigset_t previous;
  sigprocmask(SIG_BLOCK, &terminalSignals, &previous);
  keyModeOn = 1;
  SetMode(&mode);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

void TerminalRestore() {
  if (!keyModeOn) return;
  // No signal may come between the mode and the flag: its handler would
  // find the flag clear and end zorv with the terminal still in key mode.
  // A process put in the background would be stopped by SIGTTOU for
  // changing the terminal; with the signal blocked the change is made.
  sigset_t blocked = terminalSignals;
  sigaddset(&blocked, SIGTTOU);
  sigset_t previous;
  sigprocmask(SIG_BLOCK, &blocked, &previous);
  if (keyModeOn) {
    SetMode(&saved);
    keyModeOn = 0;
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

static void RestoreAtExit() { TerminalRestore(); }

static void InstallHandler(int signal, void (*handler)(int)) {
  struct sigaction action;
  action.sa_handler = handler;
  action.sa_flags = SA_RESTART | SA_ONSTACK;
  // No handler of ours interrupts another one.
  action.sa_mask = terminalSignals;
  sigaction(signal, &action, nullptr);
}

// Gives `signal` back its default action, so raising it does what it would
// have done without zorv's handler.
static void ResetToDefault(int signal) {
  struct sigaction fallback;
  fallback.sa_handler = SIG_DFL;
  fallback.sa_flags = 0;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
}

static void DieOfSignal(int signal) {
  TerminalRestore();
  if (handlers.atEnd != nullptr) handlers.atEnd();
  ResetToDefault(signal);
  // Blocked while this handler runs: the default action strikes as soon as
  // the handler returns (a fault's instruction is not run again before).
  raise(signal);
}

static void StopOnSignal(int) {
  int savedErrno = errno;
  TerminalRestore();
  // The shell writes its notice where the cursor is.
  if (handlers.atStop != nullptr) handlers.atStop();
  ResetToDefault(SIGTSTP);
  raise(SIGTSTP);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  // Zorv stops here, inside the handler, until it is continued.
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  InstallHandler(SIGTSTP, StopOnSignal);
  EnterKeyMode();
  errno = savedErrno;
}

static void ContinueOnSignal(int) {
  int savedErrno = errno;
  EnterKeyMode();
  errno = savedErrno;
}

// A signal that was ignored when zorv started (nohup, a background job of a
// shell without job control) stays ignored.
static void InstallUnlessIgnored(int signal, void (*handler)(int)) {
  struct sigaction current;
  if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) return;
  InstallHandler(signal, handler);
}

// A fault from a stack overflow has no stack left for its handler; one
// already given (a sanitizer's) is kept.
static void ProvideAlternateStack() {
  stack_t current;
  if (sigaltstack(nullptr, &current) != 0 || !(current.ss_flags & SS_DISABLE)) return;
  stack_t own;
  own.ss_sp = alternateStack;
  own.ss_size = sizeof alternateStack;
  own.ss_flags = 0;
  sigaltstack(&own, nullptr);
}

static void InstallHandlers() {
  if (setUp.handlersInstalled) return;
  setUp.handlersInstalled = 1;
  sigemptyset(&terminalSignals);
  for (int ending : kEndingSignals) sigaddset(&terminalSignals, ending);
  for (int realTime = SIGRTMIN; realTime <= SIGRTMAX; ++realTime) {
    sigaddset(&terminalSignals, realTime);
  }
  sigaddset(&terminalSignals, SIGTSTP);
  sigaddset(&terminalSignals, SIGCONT);
  ProvideAlternateStack();
  for (int ending : kEndingSignals) InstallUnlessIgnored(ending, DieOfSignal);
  for (int realTime = SIGRTMIN; realTime <= SIGRTMAX; ++realTime) {
    InstallUnlessIgnored(realTime, DieOfSignal);
  }
  InstallUnlessIgnored(SIGTSTP, StopOnSignal);
  InstallHandler(SIGCONT, ContinueOnSignal);
}

void TerminalInit() {
  if (setUp.initialised) return;
  setUp.initialised = 1;
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved) != 0) return;
  haveSaved = 1;
  atexit(RestoreAtExit);
  InstallHandlers();
  EnterKeyMode();
}

void TerminalWatchSignals(void (*atStop)(), void (*atEnd)()) {
  handlers.atStop = atStop;
  handlers.atEnd = atEnd;
  InstallHandlers();
}
