// ReportStaying, ReportDrive, ReportDriveHint and ReportUnknownOption: what
// a Linux user must know and DOS never said, one line each on standard
// error. The texts are the layer's (console/host_texts.h), converted to the
// locale's character set on the way out like every message.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "deleter/stay_causes.h"
#include "platform/dos_services.h"
#include "platform/posix/command/argument_hint.h"
#include "platform/posix/console/console_stream.h"
#include "platform/posix/console/host_texts.h"
#include "platform/posix/entries/host_entry.h"
#include "platform/posix/names/drive_map.h"
#include "platform/posix/names/host_failure.h"
#include "platform/posix/names/host_path.h"
#include "platform/posix/names/kept_way.h"
#include "walker/characters.h"

// Writes the C library's own words for `error`, as the host's other tools
// print them: in the language LC_MESSAGES names and already in the
// locale's character set, so they pass unconverted, like paths.
static void WriteSystemText(int error) {
  const char* text = strerror(error);
  ConsoleAppend(kStderr, text, strlen(text));
}

// Writes ": " and the system's text for `reason`, if there is one.
static void WriteReason(int reason) {
  if (reason == 0) return;
  WriteText(kStderr, ": ");
  if (reason == kAmbiguousName) {
    WriteText(kStderr, kAmbiguousNameText);
  } else if (reason == kUnmappedDrive) {
    WriteText(kStderr, kUnmappedDriveText);
  } else if (reason == kMountPoint) {
    WriteText(kStderr, kMountPointText);
  } else if (reason == kDriveRoot) {
    WriteText(kStderr, kDriveRootText);
  } else {
    WriteSystemText(reason);
  }
}

// Returns 1 and the directory open as `fd`, as the kernel names it now, in
// `dir` (PATH_MAX + 1 bytes); 0 when it cannot be named (no /proc).
static int NameOfDirectory(int fd, char* dir) {
  char link[40];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t length = readlink(link, dir, PATH_MAX);
  if (length <= 0) return 0;
  dir[length] = '\0';
  return 1;
}

void WriteDriveDirectory(char letter) {
  int fd = DriveRootFd(letter);
  char dir[PATH_MAX + 1];
  if (fd < 0 || !NameOfDirectory(fd, dir)) return;
  char drive[4] = {static_cast<char>(letter >= 'a' && letter <= 'z' ? letter - 32 : letter), ':',
                   ' ', '\0'};
  WriteText(kStderr, " (");
  WritePath(kStderr, drive);
  WriteText(kStderr, kDriveIsText);
  WritePath(kStderr, dir);
  WriteText(kStderr, kDriveIsEnd);
}

// Ends the line begun by ConsoleBeginLine.
static void EndLine() {
  WriteText(kStderr, "\n");
  ConsoleEndLine();
}

// Returns the length of the text of `path` that holds its drive and its
// first `names` names as typed, or 0 when its "." and ".." components make
// that text no prefix. No name: the drive and the separator after it.
static size_t NamesPrefix(const char* path, size_t names) {
  if (path[0] == '\0' || path[1] != ':' || HasDotComponent(path + 2)) return 0;
  size_t at = 2;
  if (names == 0) return IsSeparator(path[at]) ? at + 1 : at;
  size_t seen = 0;
  while (path[at] != '\0') {
    while (IsSeparator(path[at])) ++at;
    if (path[at] == '\0') break;
    while (path[at] != '\0' && !IsSeparator(path[at])) at += CharLength(path + at);
    if (++seen == names) return at;
  }
  return 0;
}

// Writes the path the report is about: `path`, or, for a directory that
// could not be searched because one above it could not be read, that one.
static void WriteReportedPath(int cause, const char* path, size_t namesAbove) {
  size_t length = 0;
  if (cause == kStayUnsearchable && namesAbove != kNotPlaced)
    length = NamesPrefix(path, namesAbove);
  char* prefix = length > 0 ? strndup(path, length) : nullptr;
  WritePath(kStderr, prefix != nullptr ? prefix : path);
  free(prefix);
}

void ReportStaying(int cause, const char* path, int reason) {
  // What stays mostly ends the run: the kept way goes with it, so that a
  // run cut short holds no descriptor that a whole run gives back.
  ForgetKeptWay();
  size_t namesAbove;
  int error = ReasonError(reason, &namesAbove);
  ConsoleBeginLine();
  WriteText(kStderr, "zorv: ");
  WriteReportedPath(cause, path, namesAbove);
  // A bare drive ("D:") ends in its colon: a second one would read as a
  // doubled colon.
  WriteText(kStderr, path[0] != '\0' && path[1] == ':' && path[2] == '\0' ? " " : ": ");
  WriteText(kStderr, StayCauseText(cause));
  WriteReason(error);
  // A Linux user may have meant another directory than the drive's.
  if (cause == kStayNotFound && path[0] != '\0') WriteDriveDirectory(path[0]);
  EndLine();
}

// Returns 1 and the host directory `path` resolves to, as the kernel names
// the one opened now, in `dir` (PATH_MAX + 1 bytes); 0 when it is not known.
static int ResolvedDirectory(const char* path, char* dir) {
  HostEntry entry;
  if (!ResolvePath(path, &entry)) return 0;
  int fd = entry.dirFd;
  if (!entry.isRoot) {
    fd = openat(entry.dirFd, entry.name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  }
  int named = fd >= 0 && NameOfDirectory(fd, dir);
  if (fd >= 0 && !entry.isRoot) close(fd);
  ReleaseEntry(&entry);
  return named;
}

// Names the directory the question would empty: the one `path` itself
// resolves to, which need not be its drive letter's (C:\SUB may be D:'s).
void ReportDrive(const char* path) {
  // Resolving notes a failure of its own; the core's next report must not
  // take it for that of a service it called.
  int failure = LastFailure();
  char dir[PATH_MAX + 1];
  int mapped = DriveRootFd(path[0]) >= 0;
  int known = mapped && ResolvedDirectory(path, dir);
  NoteFailure(failure);
  ConsoleBeginLine();
  WriteText(kStderr, kDriveLineStart);
  WritePath(kStderr, path);
  if (!mapped) {
    WriteText(kStderr, kDriveUnmappedText);
  } else if (!known) {
    // No /proc to name it by, or it went meanwhile.
    WriteText(kStderr, kDriveUnnamedText);
  } else {
    WriteText(kStderr, kDriveDirectoryStart);
    WritePath(kStderr, dir);
    WriteText(kStderr, kDriveDirectoryEnd);
  }
  EndLine();
}

void ReportDriveHint(int stream) {
  // The usage screen's last line ends without a newline.
  WriteText(stream, "\n");
  // Standard error's lines go out whole; standard output (--help) is the
  // screen asked for, written like it.
  if (stream == kStderr) ConsoleBeginLine();
  WriteText(stream, kDriveHintText);
  if (stream == kStderr) {
    EndLine();
  } else {
    WriteText(stream, "\n");
  }
}

void ReportUnknownOption(const char* word) {
  ConsoleBeginLine();
  WriteText(kStderr, "zorv: ");
  WritePath(kStderr, word);
  WriteText(kStderr, kUnknownOptionText);
  EndLine();
  ReportPathWord(word);
}
