// Keys from standard input, one byte each, in the order they come. A
// terminal is read in single-key mode; a pipe or file is read as it is.
#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include "platform/dos_services.h"
#include "platform/posix/console_stream.h"
#include "platform/posix/terminal.h"

// What a question read at the end of input gets: the DOS end-of-file mark,
// which is no answer (Y, M, C) and no quit key, so nothing more is deleted.
static const int kEndOfInputKey = 0x1A;

static unsigned char pending[64];
static size_t pendingStart = 0;
static size_t pendingEnd = 0;
static int endOfInput = 0;
static int lastReadEnded = 0;

// Reads what standard input has into `pending`, blocking until at least one
// byte or the end. Returns nonzero when a byte is pending.
static int FillPending() {
  while (!endOfInput) {
    ssize_t got = read(STDIN_FILENO, pending, sizeof pending);
    if (got > 0) {
      pendingStart = 0;
      pendingEnd = static_cast<size_t>(got);
      return 1;
    }
    if (got < 0 && errno == EINTR) continue;
    // The end, a hang-up or no standard input at all: no more keys.
    endOfInput = 1;
  }
  return 0;
}

int KeyWaiting() {
  // The walk polls before its first entry, so single-key mode is on before
  // anything is deleted.
  TerminalInit();
  if (pendingStart < pendingEnd) return 1;
  if (endOfInput) return 0;
  struct pollfd input = {STDIN_FILENO, POLLIN, 0};
  int ready;
  do {
    ready = poll(&input, 1, 0);
  } while (ready < 0 && errno == EINTR);
  if (ready <= 0) return 0;
  // Readable may mean the end of input: only a read tells, and it cannot
  // block now.
  return FillPending();
}

int ReadKey() {
  TerminalInit();
  lastReadEnded = 0;
  if (pendingStart == pendingEnd) {
    // The question must be on screen (or in the pipe) before zorv waits.
    ConsoleFlush();
    if (!FillPending()) {
      lastReadEnded = 1;
      return kEndOfInputKey;
    }
  }
  return pending[pendingStart++];
}

int KeyInputEnded() { return lastReadEnded; }

int ReadKeyEcho() {
  int key = ReadKey();
  // Only a printable ASCII key is shown: a control byte would move the
  // cursor, and a lone byte of a multibyte character is not a character.
  if (key >= 0x20 && key <= 0x7E) {
    char shown = static_cast<char>(key);
    ConsoleAppend(kStdout, &shown, 1);
    ConsoleEndMessage(kStdout);
  }
  return key;
}
