#include "platform/posix/console_stream.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "platform/dos_services.h"

namespace {

struct OutputStream {
  int fd;
  int flushEachMessage;
  size_t length;
  char buffer[4096];
};

}  // namespace

static OutputStream streams[2] = {{kStdout, 1, 0, {}}, {kStderr, 1, 0, {}}};
static int initialised = 0;

static void FlushAtExit() { ConsoleFlush(); }

static void InitStreams() {
  if (initialised) return;
  initialised = 1;
  streams[0].flushEachMessage = isatty(kStdout);
  atexit(FlushAtExit);
}

static OutputStream* StreamFor(int stream) {
  if (stream == kStdout) return &streams[0];
  if (stream == kStderr) return &streams[1];
  return nullptr;
}

// Writes all `length` bytes despite short writes and interrupted calls. On a
// real error (a closed pipe, a full disk) the rest is dropped: there is no
// other place to report it.
static void WriteAll(int fd, const char* bytes, size_t length) {
  while (length > 0) {
    ssize_t written = write(fd, bytes, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes += written;
    length -= static_cast<size_t>(written);
  }
}

static void FlushStream(OutputStream* out) {
  size_t length = out->length;
  out->length = 0;
  WriteAll(out->fd, out->buffer, length);
}

void ConsoleAppend(int stream, const char* bytes, size_t length) {
  InitStreams();
  OutputStream* out = StreamFor(stream);
  if (out == nullptr) return;
  while (length > 0) {
    if (out->length == sizeof out->buffer) FlushStream(out);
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
