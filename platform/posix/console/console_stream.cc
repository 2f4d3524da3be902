#include "platform/posix/console/console_stream.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos_services.h"
#include "platform/posix/console/host_report.h"
#include "platform/posix/console/progress_line.h"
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

static OutputStream streams[2] = {{kStdout, 1, 0, 0, 0, {}}, {kStderr, 1, 0, 0, 0, {}}};
static int initialised = 0;
// Both streams go to one terminal, where a line on standard error must not
// run on from a message on standard output.
static int oneTerminal = 0;
// The last byte that terminal shows from either stream (standard output's
// alone otherwise); nothing shown yet is a line's start. 0 while a write
// is under way, which a signal may cut anywhere, and after a failed one.
// Read by signal handlers.
static volatile sig_atomic_t lastShown = '\n';

// Returns nonzero when standard output still works and what it shows last
// ends mid-line.
static int OutputMidLine() { return !streams[0].failed && lastShown != '\n'; }

static void FlushAtExit() {
  ProgressErase();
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
  if (initialised) return;
  initialised = 1;
  streams[0].isTerminal = isatty(kStdout);
  streams[1].isTerminal = isatty(kStderr);
  streams[0].flushEachMessage = streams[0].isTerminal;
  oneTerminal = OneTerminal();
  atexit(FlushAtExit);
  // An ending signal must find the line ended, wherever the keys come from.
  TerminalWatchSignals();
}

static OutputStream* StreamFor(int stream) {
  if (stream == kStdout) return &streams[0];
  if (stream == kStderr) return &streams[1];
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
  int isStdout = out == &streams[0];
  // The status line goes before anything else zorv writes, on either
  // stream: a question in a file leaves it shown, and the answer's echo
  // and every later message find it gone.
  ProgressErase();
  // A signal may cut the write anywhere: the line is unfinished until it is
  // done. After a failure how much of it shows is not known: start a line
  // anew.
  int shown = isStdout || oneTerminal;
  if (shown) lastShown = 0;
  int error = ConsoleWriteAll(out->fd, out->buffer, length);
  if (error == 0) {
    if (shown) lastShown = out->buffer[length - 1];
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

void ConsoleEndMessage(int stream) {
  InitStreams();
  OutputStream* out = StreamFor(stream);
  if (out != nullptr && out->flushEachMessage) FlushStream(out);
}

void ConsoleFlush() {
  FlushStream(&streams[0]);
  FlushStream(&streams[1]);
}

void ConsoleBeginLine() {
  InitStreams();
  // Standard output is flushed after each message there; a failure it
  // reports is a line of its own, before this one.
  if (oneTerminal) FlushStream(&streams[0]);
  streams[1].flushEachMessage = 0;
  if (oneTerminal && lastShown != '\n') ConsoleAppend(kStderr, "\n", 1);
}

void ConsoleEndLine() {
  InitStreams();
  streams[1].flushEachMessage = 1;
  FlushStream(&streams[1]);
}

int ConsoleOutputFailed() { return streams[0].failed; }

int ConsoleMidLine() {
  InitStreams();
  return oneTerminal && lastShown != '\n';
}

int ConsoleRingsBell(int stream) {
  InitStreams();
  OutputStream* out = StreamFor(stream);
  return out != nullptr && out->isTerminal;
}

void ConsoleEndLineInHandler() {
  if (OutputMidLine()) ConsoleWriteAll(kStdout, "\n", 1);
}
