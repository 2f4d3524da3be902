// Keys from standard input. A key is what one keystroke sends: at a
// terminal an escape sequence (an arrow, a function key, Alt with a key)
// or one character of the locale, however many bytes; from a pipe or file,
// one character of the locale. Only a terminal is polled by the walk for
// its quit key: redirected input holds the answers to the questions, one
// key each, in order, line ends between them skipped.
#include <errno.h>
#include <limits.h>
#include <poll.h>
#include <string.h>
#include <time.h>
#include <unistd.h>
#include <wchar.h>

#include "platform/dos_services.h"
#include "platform/posix/console/console_locale.h"
#include "platform/posix/console/console_stream.h"
#include "platform/posix/console/key_wait.h"
#include "platform/posix/console/progress_line.h"
#include "platform/posix/console/terminal.h"

// What a question read at the end of input gets: the DOS end-of-file mark,
// which is no answer (Y, M, C) and no quit key, so nothing more is deleted.
static const int kEndOfInputKey = 0x1A;
// What an escape sequence gives, whatever its letters: they would read as
// answers (ESC O M is the keypad's Enter, ESC [ C the Right arrow).
static const int kEscape = 0x1B;
// A terminal sends a key's bytes together; a byte later than this after an
// Escape is a key of its own.
static const int kKeyGapMs = 50;
static const int kWaitForever = -1;
// Parameter bytes of a control sequence beyond these end it.
static const int kLongestSequence = 64;

// Standard input as the keyboard reads it.
static struct {
  unsigned char pending[64];  // read, not yet taken: [pendingStart, pendingEnd)
  size_t pendingStart;
  size_t pendingEnd;
  int endOfInput;
  int lastReadEnded;
  int inputKind;  // isatty(standard input), once asked; -1 before
  // What SetBeforeKeyWait named.
  void (*beforeKeyWait)();
} keys = {{}, 0, 0, 0, 0, -1, nullptr};

void SetBeforeKeyWait(void (*before)()) { keys.beforeKeyWait = before; }

static int InputIsTerminal() {
  if (keys.inputKind < 0) keys.inputKind = isatty(STDIN_FILENO);
  return keys.inputKind;
}

// Waits up to `timeoutMs` (kWaitForever: no limit) for standard input to
// be readable. Returns nonzero when it is, or when only a read can tell
// what is wrong with it.
static int WaitReadable(int timeoutMs) {
  struct pollfd input = {STDIN_FILENO, POLLIN, 0};
  for (;;) {
    int ready = poll(&input, 1, timeoutMs);
    if (ready > 0) return 1;
    if (ready == 0) return 0;
    if (errno != EINTR) return 1;
  }
}

// Reads what standard input has into the empty `pending`, waiting up to
// `timeoutMs` for it. Returns nonzero when a byte is pending.
static int FillPending(int timeoutMs) {
  while (!keys.endOfInput) {
    if (!WaitReadable(timeoutMs)) return 0;
    ssize_t got = read(STDIN_FILENO, keys.pending, sizeof keys.pending);
    if (got > 0) {
      keys.pendingStart = 0;
      keys.pendingEnd = static_cast<size_t>(got);
      return 1;
    }
    if (got < 0 && errno == EINTR) continue;
    // Non-blocking mode, set by whoever shares standard input: nothing
    // typed yet, which is no end. Readable may not last until the read.
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (timeoutMs == 0) return 0;
      continue;
    }
    // The end, a hang-up or no standard input at all: no more keys.
    keys.endOfInput = 1;
  }
  return 0;
}

// Returns the next byte without taking it, waiting up to `timeoutMs`; -1
// when there is none by then.
static int PeekByte(int timeoutMs) {
  if (keys.pendingStart == keys.pendingEnd && !FillPending(timeoutMs)) return -1;
  return keys.pending[keys.pendingStart];
}

// Takes the next byte if it comes within `timeoutMs` and `fits` it.
static int TakeByteIf(int timeoutMs, int (*fits)(int)) {
  int next = PeekByte(timeoutMs);
  if (next < 0 || !fits(next)) return -1;
  ++keys.pendingStart;
  return next;
}

static int AnyByte(int) { return 1; }
static int IsOpenBracket(int byte) { return byte == '['; }
static int IsParameterOrIntermediate(int byte) { return byte >= 0x20 && byte <= 0x3F; }
static int IsFinalByte(int byte) { return byte >= 0x40 && byte <= 0x7E; }

// Takes the rest of the character of the locale that `first` (taken)
// begins, each byte within `timeoutMs`. A byte that cannot go on with it
// is left: it begins the next key. An ASCII byte is a character alone in
// every locale zorv accepts, whatever a locale that composes might wait for.
static void TakeRestOfCharacter(int first, int timeoutMs) {
  if (first < 0x80) return;
  InitConsoleLocale();
  char bytes[MB_LEN_MAX];
  bytes[0] = static_cast<char>(first);
  size_t length = 1;
  mbstate_t state;
  memset(&state, 0, sizeof state);
  // A byte alone, or one that begins no character: nothing to wait for.
  if (mbrlen(bytes, 1, &state) != static_cast<size_t>(-2)) return;
  while (length < sizeof bytes) {
    int next = PeekByte(timeoutMs);
    if (next < 0) return;
    bytes[length] = static_cast<char>(next);
    memset(&state, 0, sizeof state);
    size_t measured = mbrlen(bytes, length + 1, &state);
    // Ended before it, or no character with it.
    if (measured != static_cast<size_t>(-2) && measured != length + 1) return;
    ++keys.pendingStart;
    ++length;
    if (measured == length) return;
  }
}

// Takes the rest of a control sequence after ESC [: parameter and
// intermediate bytes, then its final byte.
static void TakeControlSequence() {
  // The Linux console's F1 to F5 are ESC [ [ and a letter.
  if (TakeByteIf(kKeyGapMs, IsOpenBracket) >= 0) {
    TakeByteIf(kKeyGapMs, AnyByte);
    return;
  }
  for (int i = 0; i < kLongestSequence; ++i) {
    if (TakeByteIf(kKeyGapMs, IsParameterOrIntermediate) < 0) break;
  }
  TakeByteIf(kKeyGapMs, IsFinalByte);
}

// Takes what follows an Escape (taken) as part of the same key: a control
// sequence (ESC [), a keypad or function key (ESC O and one byte), or Alt
// with a key (ESC and a character, or ESC and one of these). Nothing within
// the gap: the Escape key alone.
static void TakeEscapeSequence() {
  int next = TakeByteIf(kKeyGapMs, AnyByte);
  if (next == kEscape) next = TakeByteIf(kKeyGapMs, AnyByte);
  if (next < 0) return;
  if (next == '[') {
    TakeControlSequence();
  } else if (next == 'O') {
    TakeByteIf(kKeyGapMs, AnyByte);
  } else {
    TakeRestOfCharacter(next, kKeyGapMs);
  }
}

// Returns nonzero when the terminal was asked for a key less than 10 ms
// ago: sooner than any person could tell, and a clock read through the
// vDSO costs no system call, where a poll before every entry would.
static int AskedJustNow() {
  static struct timespec last;
  static int asked = 0;
  struct timespec now;
  if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) return 0;
  long elapsedMs = (now.tv_sec - last.tv_sec) * 1000 + (now.tv_nsec - last.tv_nsec) / 1000000;
  if (asked && elapsedMs < 10) return 1;
  last = now;
  asked = 1;
  return 0;
}

// Returns the first byte of the next key without taking it, waiting for
// it; -1 at the end of input. Answers from a script stand one to a line
// (`yes`, a file of lines, CR LF from DOS): the line ends between them are
// taken here and answer nothing. A terminal's Enter is a key.
static int FirstByteOfKey() {
  for (;;) {
    // The question must be on screen (or in the pipe) before zorv waits.
    if (keys.pendingStart == keys.pendingEnd) {
      ConsoleFlush();
      ProgressBeforeWait();
    }
    int first = PeekByte(kWaitForever);
    if (first < 0 || InputIsTerminal() || (first != '\n' && first != '\r')) return first;
    ++keys.pendingStart;
  }
}

int KeyWaiting() {
  // The walk polls before its first entry, so single-key mode is on before
  // anything is deleted.
  TerminalInit();
  // The status line is drawn from here whatever standard input is.
  ProgressTick();
  if (!InputIsTerminal()) return 0;
  if (keys.pendingStart < keys.pendingEnd) return 1;
  if (keys.endOfInput || AskedJustNow()) return 0;
  return PeekByte(0) >= 0;
}

int ReadKey() {
  TerminalInit();
  // Another process may change the tree while zorv waits.
  if (keys.beforeKeyWait != nullptr) keys.beforeKeyWait();
  keys.lastReadEnded = 0;
  int first = FirstByteOfKey();
  if (first < 0) {
    keys.lastReadEnded = 1;
    return kEndOfInputKey;
  }
  ++keys.pendingStart;
  if (first == kEscape && InputIsTerminal()) {
    TakeEscapeSequence();
    return kEscape;
  }
  // A character of several bytes gives its first, which is no answer and
  // no quit key in any locale zorv accepts: none begins with an ASCII byte.
  TakeRestOfCharacter(first, InputIsTerminal() ? kKeyGapMs : kWaitForever);
  return first;
}

int KeyInputEnded() { return keys.lastReadEnded; }

int ReadKeyEcho() {
  int key = ReadKey();
  // Only a printable ASCII key is shown: a control byte would move the
  // cursor, and the rest of a key is not one character the console shows.
  if (key >= 0x20 && key <= 0x7E) {
    char shown = static_cast<char>(key);
    ConsoleAppend(kStdout, &shown, 1);
    ConsoleEndMessage(kStdout);
  }
  return key;
}
