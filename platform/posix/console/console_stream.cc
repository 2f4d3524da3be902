#include "platform/posix/console/console_stream.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos_services.h"
#include "platform/posix/console/console_text.h"
#include "platform/posix/console/host_texts.h"
#include "platform/posix/console/terminal.h"

namespace {

struct OutputStream {
  int fd;
  int flushEachMessage;
  int isTerminal;
  // A write failed: what follows is dropped. Read by signal handlers.
  volatile sig_atomic_t failed;
  size_t length;
  char buffer[4096];
};

}  // namespace

// The console's output: both streams and what the terminal shows of them.
static struct {
  OutputStream streams[2];
  int initialised;
  // Both streams go to one terminal, where a line on standard error must
  // not run on from a message on standard output.
  int oneTerminal;
  // The last byte that terminal shows from either stream (standard
  // output's alone otherwise); nothing shown yet is a line's start. 0 while
  // a write is under way, which a signal may cut anywhere, and after a
  // failed one. Read by signal handlers.
  volatile sig_atomic_t lastShown;
  // What ConsoleSetLineEraser named; the second for signal handlers.
  void (*lineEraser)();
  void (*volatile lineEraserInHandler)();
} console = {{{kStdout, 1, 0, 0, 0, {}}, {kStderr, 1, 0, 0, 0, {}}}, 0, 0, '\n', nullptr, nullptr};

static void EraseLine() {
  if (console.lineEraser != nullptr) console.lineEraser();
}

static void ReportOutputFailed(int error);

// Returns nonzero when standard output still works and what it shows last
// ends mid-line.
static int OutputMidLine() { return !console.streams[0].failed && console.lastShown != '\n'; }

static void EraseLineInHandler() {
  if (console.lineEraserInHandler != nullptr) console.lineEraserInHandler();
}

// What an ending signal leaves: the drawn line erased and standard
// output's line ended. What was written stays written, what waits in the
// buffer is lost.
static void EndInHandler() {
  EraseLineInHandler();
  // A reader gone from standard output must not turn the ending into
  // SIGPIPE's, which would strike first.
  struct sigaction ignore;
  ignore.sa_handler = SIG_IGN;
  ignore.sa_flags = 0;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  if (OutputMidLine()) ConsoleWriteAll(kStdout, "\n", 1);
}

static void FlushAtExit() {
  EraseLine();
  ConsoleFlush();
  // The shell's prompt, or the next line of a log, starts a line of its own.
  if (OutputMidLine()) {
    ConsoleAppend(kStdout, "\n", 1);
    ConsoleFlush();
  }
  // A message lost on standard output fails the run. Returning from main
  // leaves no other way to say so than ending here; the status it ended
  // with was 0 or 1.
  if (ConsoleOutputFailed()) {
    TerminalRestore();
    _exit(1);
  }
}

// Returns nonzero when standard output and standard error are the same
// terminal: the same device, or the same node.
static int OneTerminal() {
  if (!isatty(kStdout) || !isatty(kStderr)) return 0;
  struct stat out, err;
  if (fstat(kStdout, &out) != 0 || fstat(kStderr, &err) != 0) return 0;
  return out.st_rdev == err.st_rdev || (out.st_dev == err.st_dev && out.st_ino == err.st_ino);
}

static void InitStreams() {
  if (console.initialised) return;
  console.initialised = 1;
  console.streams[0].isTerminal = isatty(kStdout);
  console.streams[1].isTerminal = isatty(kStderr);
  console.streams[0].flushEachMessage = console.streams[0].isTerminal;
  console.oneTerminal = OneTerminal();
  atexit(FlushAtExit);
  // An ending signal must find the line ended, wherever the keys come from.
  TerminalWatchSignals(EraseLineInHandler, EndInHandler);
}

static OutputStream* StreamFor(int stream) {
  if (stream == kStdout) return &console.streams[0];
  if (stream == kStderr) return &console.streams[1];
  return nullptr;
}

int ConsoleWriteAll(int fd, const char* bytes, size_t length) {
  while (length > 0) {
    ssize_t written = write(fd, bytes, length);
    if (written > 0) {
      bytes += written;
      length -= static_cast<size_t>(written);
      continue;
    }
    if (written == 0) return EIO;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return errno;
    // Non-blocking mode, set by whoever shares the descriptor (a terminal
    // shares it with standard input): wait for room, as a blocking write
    // would. An error or hang-up shows in the next write.
    struct pollfd out = {fd, POLLOUT, 0};
    if (poll(&out, 1, -1) < 0 && errno != EINTR) return errno;
  }
  return 0;
}

static void FlushStream(OutputStream* out) {
  size_t length = out->length;
  out->length = 0;
  if (length == 0 || out->failed) return;
  int isStdout = out == &console.streams[0];
  // The status line goes before anything else zorv writes, on either
  // stream: a question in a file leaves it shown, and the answer's echo
  // and every later message find it gone.
  EraseLine();
  // A signal may cut the write anywhere: the line is unfinished until it is
  // done. After a failure how much of it shows is not known: start a line
  // anew.
  int shown = isStdout || console.oneTerminal;
  if (shown) console.lastShown = 0;
  int error = ConsoleWriteAll(out->fd, out->buffer, length);
  if (error == 0) {
    if (shown) console.lastShown = out->buffer[length - 1];
    return;
  }
  out->failed = 1;
  // Standard error has no other place to say that it failed.
  if (isStdout) ReportOutputFailed(error);
}

void ConsoleAppend(int stream, const char* bytes, size_t length) {
  InitStreams();
  OutputStream* out = StreamFor(stream);
  if (out == nullptr || out->failed) return;
  while (length > 0) {
    if (out->length == sizeof out->buffer) FlushStream(out);
    if (out->failed) return;
    size_t room = sizeof out->buffer - out->length;
    size_t chunk = length < room ? length : room;
    memcpy(out->buffer + out->length, bytes, chunk);
    out->length += chunk;
    bytes += chunk;
    length -= chunk;
  }
}

namespace {

struct TextTarget {
  int stream;
  int rings;
};

}  // namespace

// The bell rings a terminal; in a file or a pipe it is a stray control
// byte. 07h is a character of its own in every charset zorv writes, never
// part of another.
static void AppendConverted(void* target, const char* bytes, size_t length) {
  const TextTarget* to = static_cast<const TextTarget*>(target);
  while (length > 0) {
    const char* bell = to->rings ? nullptr : static_cast<const char*>(memchr(bytes, '\a', length));
    size_t kept = bell == nullptr ? length : static_cast<size_t>(bell - bytes);
    ConsoleAppend(to->stream, bytes, kept);
    if (bell == nullptr) return;
    bytes += kept + 1;
    length -= kept + 1;
  }
}

void ConsoleAppendText(int stream, const char* text) {
  TextTarget target = {stream, ConsoleRingsBell(stream)};
  ConvertText(text, AppendConverted, &target);
}

void ConsoleEndMessage(int stream) {
  InitStreams();
  OutputStream* out = StreamFor(stream);
  if (out != nullptr && out->flushEachMessage) FlushStream(out);
}

void ConsoleFlush() {
  FlushStream(&console.streams[0]);
  FlushStream(&console.streams[1]);
}

void ConsoleBeginLine() {
  InitStreams();
  // Standard output is flushed after each message there; a failure it
  // reports is a line of its own, before this one.
  if (console.oneTerminal) FlushStream(&console.streams[0]);
  console.streams[1].flushEachMessage = 0;
  if (console.oneTerminal && console.lastShown != '\n') ConsoleAppend(kStderr, "\n", 1);
}

void ConsoleEndLine() {
  InitStreams();
  console.streams[1].flushEachMessage = 1;
  FlushStream(&console.streams[1]);
}

int ConsoleOutputFailed() { return console.streams[0].failed; }

int ConsoleMidLine() {
  InitStreams();
  return console.oneTerminal && console.lastShown != '\n';
}

// Standard error has no other place to say that standard output failed:
// one line of its own, with the system's text for `error` (an errno value),
// in the language LC_MESSAGES names and the locale's character set already.
static void ReportOutputFailed(int error) {
  ConsoleBeginLine();
  ConsoleAppendText(kStderr, kOutputFailedText);
  const char* reason = strerror(error);
  ConsoleAppend(kStderr, reason, strlen(reason));
  ConsoleAppendText(kStderr, "\n");
  ConsoleEndLine();
}

int ConsoleRingsBell(int stream) {
  InitStreams();
  OutputStream* out = StreamFor(stream);
  return out != nullptr && out->isTerminal;
}

void ConsoleSetLineEraser(void (*erase)(), void (*eraseInHandler)()) {
  InitStreams();
  console.lineEraser = erase;
  console.lineEraserInHandler = eraseInHandler;
}
