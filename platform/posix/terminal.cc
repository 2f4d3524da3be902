#include "platform/posix/terminal.h"

#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

// Signals that end the program: each restores the terminal and then kills
// zorv with the same signal, so its caller sees how it ended.
static const int kFatalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

static struct termios saved;
static volatile sig_atomic_t haveSaved = 0;
static volatile sig_atomic_t keyModeOn = 0;
static int initialised = 0;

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
static void EnterKeyMode() {
  if (!haveSaved || !InForeground()) return;
  struct termios mode = saved;
  mode.c_lflag &= ~(ICANON | ECHO);
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  // Set first: a signal between the two must still restore.
  keyModeOn = 1;
  SetMode(&mode);
}

void TerminalRestore() {
  if (!keyModeOn) return;
  keyModeOn = 0;
  // A process put in the background would be stopped by SIGTTOU for
  // changing the terminal; with the signal blocked the change is made.
  sigset_t ttou, previous;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &previous);
  SetMode(&saved);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

static void RestoreAtExit() { TerminalRestore(); }

static void InstallHandler(int signal, void (*handler)(int)) {
  struct sigaction action;
  action.sa_handler = handler;
  action.sa_flags = SA_RESTART;
  // No handler of ours interrupts another one.
  sigemptyset(&action.sa_mask);
  for (int fatal : kFatalSignals) sigaddset(&action.sa_mask, fatal);
  sigaddset(&action.sa_mask, SIGTSTP);
  sigaddset(&action.sa_mask, SIGCONT);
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
  ResetToDefault(signal);
  // Blocked while this handler runs: the default action strikes as soon as
  // the handler returns.
  raise(signal);
}

static void StopOnSignal(int) {
  int savedErrno = errno;
  TerminalRestore();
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

void TerminalInit() {
  if (initialised) return;
  initialised = 1;
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved) != 0) return;
  haveSaved = 1;
  atexit(RestoreAtExit);
  for (int fatal : kFatalSignals) InstallUnlessIgnored(fatal, DieOfSignal);
  InstallUnlessIgnored(SIGTSTP, StopOnSignal);
  InstallHandler(SIGCONT, ContinueOnSignal);
  EnterKeyMode();
}
