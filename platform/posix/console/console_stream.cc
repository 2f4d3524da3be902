#include "platform/posix/console/console_stream.h"

#include <errno.h>
#include <poll.h>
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
  int failed;  // a write failed: what follows is dropped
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
  // output's alone otherwise); nothing shown yet is a line's start.
  char lastShown;
  // What ConsoleSetLineEraser named.
  void (*lineEraser)();
} console = {{{kStdout, 1, 0, 0, {}}, {kStderr, 1, 0, 0, {}}}, 0, 0, '\n', nullptr};

static void EraseLine() {
  if (console.lineEraser != nullptr) console.lineEraser();
}

void ConsoleSetLineEraser(void (*erase)()) { console.lineEraser = erase; }

static void ReportOutputFailed(int error);

static void FlushAtExit() {
  EraseLine();
  ConsoleFlush();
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
  console.streams[0].flushEachMessage = isatty(kStdout);
  console.oneTerminal = OneTerminal();
  atexit(FlushAtExit);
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
  int error = ConsoleWriteAll(out->fd, out->buffer, length);
  if (error == 0) {
    if (isStdout || console.oneTerminal) console.lastShown = out->buffer[length - 1];
    return;
  }
  out->failed = 1;
  // How much of it the terminal shows is not known: start a line anew.
  if (isStdout || console.oneTerminal) console.lastShown = '\0';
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

static void AppendConverted(void* stream, const char* bytes, size_t length) {
  ConsoleAppend(*static_cast<int*>(stream), bytes, length);
}

void ConsoleAppendText(int stream, const char* text) {
  ConvertText(text, AppendConverted, &stream);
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
