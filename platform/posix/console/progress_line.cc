// The status line's life: whether it shows at all, when it is drawn and
// erased. Drawing happens on the main thread only, from the walk's poll;
// the count may grow on any thread.
#include "platform/posix/console/progress_line.h"

#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

#include "platform/dos_services.h"
#include "platform/posix/console/console_stream.h"
#include "platform/posix/console/progress.h"
#include "platform/posix/console/progress_text.h"
#include "platform/posix/grow_array.h"

// How often a shown line is redrawn.
static const long kRefreshMs = 250;
// Polls between two looks at the clock: an entry takes microseconds at
// least, so the line still refreshes on time.
static const unsigned kTicksPerClock = 16;
// The width a terminal that does not tell its own is taken to have.
static const int kDefaultColumns = 80;
static const char kErase[] = "\r\033[K";

namespace {

enum State { kUndecided, kOff, kOn };

}  // namespace

// Whether the line is on screen: the signal handlers read it.
static volatile sig_atomic_t shown = 0;

// The status line's state, but for `shown`.
static struct {
  State state;
  long delayMs;
  int due;             // the delay has passed
  int drawAtNextTick;  // the first draw, when there is no delay
  struct timespec started;
  struct timespec lastDraw;
  unsigned ticksLeft;  // before the clock is read again
  char* directory;
  size_t directoryCapacity;
  int haveDirectory;
  // Where the directory is read at each draw instead, or null.
  const char* (*keptDirectory)();
  LineText line;
  // Counted on any thread: a cache line of its own, which the walk's
  // thread does not write at every tick.
  alignas(64) std::atomic<unsigned long> entriesGone;
} progress = {kUndecided, kDefaultProgressDelayMs, 0,  0, {}, {}, 0, nullptr, 0, 0,
              nullptr,    {nullptr, 0, 0},         {0}};

long ProgressDelayMs(const char* setting) {
  if (setting == nullptr || setting[0] == '\0') return kDefaultProgressDelayMs;
  long value = 0;
  for (const char* at = setting; *at != '\0'; ++at) {
    if (*at < '0' || *at > '9') return kDefaultProgressDelayMs;
    int digit = *at - '0';
    value = value > (LONG_MAX - digit) / 10 ? LONG_MAX : value * 10 + digit;
  }
  return value;
}

static long MsBetween(const struct timespec& from, const struct timespec& to) {
  return (to.tv_sec - from.tv_sec) * 1000 + (to.tv_nsec - from.tv_nsec) / 1000000;
}

// Returns nonzero when standard output is a pipe, a FIFO or a socket (ksh93
// builds pipelines of sockets): its reader (cat, tee, a pager) may put what
// zorv wrote on this terminal at any later time, past the erase before the
// write, on the line that the status line is then drawn over and erased
// with. A descriptor fstat cannot tell about counts as one.
static int OutputMayArriveLater() {
  struct stat out;
  return fstat(kStdout, &out) != 0 || S_ISFIFO(out.st_mode) || S_ISSOCK(out.st_mode);
}

// Returns nonzero when the line is to be shown in this run; decides it on
// the first call, for the whole run (the descriptors stay what they are):
// standard error must be a terminal that can erase a line, and standard
// output must reach no screen late.
static int Decide() {
  if (progress.state != kUndecided) return progress.state == kOn;
  progress.state = kOff;
  const char* term = getenv("TERM");
  if (term == nullptr || term[0] == '\0' || strcmp(term, "dumb") == 0) return 0;
  if (!isatty(kStderr) || OutputMayArriveLater()) return 0;
  if (clock_gettime(CLOCK_MONOTONIC, &progress.started) != 0) return 0;
  progress.delayMs = ProgressDelayMs(getenv("ZORV_PROGRESS_DELAY"));
  progress.due = progress.delayMs == 0;
  progress.drawAtNextTick = progress.due;
  progress.state = kOn;
  // Erased before anything else is written, and by every ending signal.
  ConsoleSetLineEraser(ProgressErase, ProgressEraseInHandler);
  return 1;
}

void NoteEntryGone() { progress.entriesGone.fetch_add(1, std::memory_order_relaxed); }

void NoteDirectoryEntered(const char* dir, size_t length) {
  if (progress.state == kOff || !Decide()) return;
  char* block = static_cast<char*>(
      GrowArray(progress.directory, &progress.directoryCapacity, length + 1, 256, 1));
  // Short of memory the line names the directory before.
  if (block == nullptr) return;
  progress.directory = block;
  memcpy(progress.directory, dir, length);
  progress.directory[length] = '\0';
  progress.keptDirectory = nullptr;
  progress.haveDirectory = 1;
}

void NoteDirectoryKept(const char* (*current)()) {
  if (progress.state == kOff || !Decide()) return;
  progress.keptDirectory = current;
  progress.haveDirectory = 1;
}

// Returns the width of the terminal on standard error, asked at each draw:
// it may be resized at any time.
static int TerminalColumns() {
  struct winsize size;
  if (ioctl(kStderr, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return kDefaultColumns;
  return size.ws_col;
}

// Returns nonzero unless zorv is a background job of the terminal on
// standard error, whose line is the shell's and what the user types there.
// A terminal that is not zorv's controlling one has no jobs.
static int InForeground() {
  pid_t foreground = tcgetpgrp(kStderr);
  return foreground == -1 || foreground == getpgrp();
}

static void Draw() {
  progress.drawAtNextTick = 0;
  clock_gettime(CLOCK_MONOTONIC, &progress.lastDraw);
  // Drawn over a message that ends mid-line, it would hide that message.
  // (Asking also arranges the flush at exit, which erases the line.)
  if (ConsoleMidLine() || !InForeground()) return;
  const char* dir =
      progress.keptDirectory != nullptr ? progress.keptDirectory() : progress.directory;
  if (dir == nullptr) return;
  progress.line.length = 0;
  int composed = AppendLineText(&progress.line, "\r", 1) == 0 &&
                 ComposeProgressLine(progress.entriesGone.load(std::memory_order_relaxed), dir,
                                     TerminalColumns(), &progress.line) &&
                 AppendLineText(&progress.line, kErase + 1, strlen(kErase + 1)) == 0;
  // A terminal made too narrow for it keeps no old line either.
  if (!composed) {
    ProgressErase();
    return;
  }
  // Shown before it is written: a signal that comes during the write
  // erases what part of it is on screen.
  shown = 1;
  if (ConsoleWriteAll(kStderr, progress.line.bytes, progress.line.length) != 0) {
    // A terminal that hung up shows nothing more.
    shown = 0;
    progress.state = kOff;
  }
}

void ProgressTick() {
  if (progress.state == kOff) return;
  if (!Decide() || !progress.haveDirectory) return;
  if (!progress.drawAtNextTick) {
    if (progress.ticksLeft > 0) {
      --progress.ticksLeft;
      return;
    }
    progress.ticksLeft = kTicksPerClock - 1;
    struct timespec now;
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) return;
    if (!progress.due) {
      if (MsBetween(progress.started, now) < progress.delayMs) return;
      progress.due = 1;
    } else if (MsBetween(progress.lastDraw, now) < kRefreshMs) {
      return;
    }
  }
  Draw();
}

void ProgressBeforeWait() {
  // The question went to a file or elsewhere off this screen: while zorv
  // waits, the line shows where it stopped. On this terminal the question
  // ends mid-line, and Draw leaves it alone.
  if (progress.state != kOn || !progress.haveDirectory) return;
  if (!progress.due) {
    struct timespec now;
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0 ||
        MsBetween(progress.started, now) < progress.delayMs)
      return;
    progress.due = 1;
  }
  Draw();
}

void ProgressErase() {
  if (!shown) return;
  ConsoleWriteAll(kStderr, kErase, strlen(kErase));
  shown = 0;
}

void ProgressEraseInHandler() {
  // `shown` stays: after a stop, a write the signal cut short may go on,
  // and the next erase takes it away too.
  if (shown) ConsoleWriteAll(kStderr, kErase, sizeof kErase - 1);
}
