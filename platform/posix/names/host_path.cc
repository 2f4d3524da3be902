#include "platform/posix/names/host_path.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/characters.h"
#include "platform/dos_services.h"
#include "platform/posix/entries/host_failure.h"
#include "platform/posix/entries/mounts.h"
#include "platform/posix/names/descriptors.h"
#include "platform/posix/names/mount_changes.h"
#include "platform/posix/names/name_sets.h"
#include "platform/posix/system_calls.h"

// Returns the end of the component that starts at `p`: a separator or the
// NUL. The second byte of a double-byte character (表 is 95h 5Ch) is never
// a separator; a "/" after a lead byte always is.
static const char* ComponentEnd(const char* p) {
  while (*p != '\0' && !(IsSeparator(*p) && IsAsciiChar(p))) p += CharLength(p);
  return p;
}

int SplitComponents(const char* tail, SplitPath* out) {
  size_t length = strlen(tail);
  // At most length / 2 + 1 names: each is a byte at least, and a separator
  // follows all but the last.
  if (length <= kShortSplitPath) {
    out->storage = out->shortStorage;
    out->names = out->shortNames;
  } else {
    out->storage = static_cast<char*>(malloc(length + 1));
    out->names = static_cast<char**>(malloc((length / 2 + 1) * sizeof(char*)));
  }
  out->count = 0;
  if (out->storage == nullptr || out->names == nullptr) {
    FreeSplitPath(out);
    return 0;
  }
  memcpy(out->storage, tail, length + 1);
  char* p = out->storage;
  while (*p != '\0') {
    while (IsSeparator(*p)) *p++ = '\0';
    if (*p == '\0') break;
    char* name = p;
    p += ComponentEnd(p) - p;
    if (*p != '\0') *p++ = '\0';
    if (strcmp(name, ".") == 0) continue;
    if (strcmp(name, "..") == 0) {
      // The root is a boundary: nothing above it belongs to the drive.
      if (out->count == 0) {
        FreeSplitPath(out);
        return 0;
      }
      --out->count;
      continue;
    }
    out->names[out->count++] = name;
  }
  return 1;
}

void FreeSplitPath(SplitPath* path) {
  if (path->storage != path->shortStorage) free(path->storage);
  if (path->names != path->shortNames) free(path->names);
  path->storage = nullptr;
  path->names = nullptr;
  path->count = 0;
}

int HasDotComponent(const char* text) {
  const char* p = text;
  while (*p != '\0') {
    while (IsSeparator(*p)) ++p;
    const char* start = p;
    p = ComponentEnd(p);
    size_t length = static_cast<size_t>(p - start);
    if (length == 1 && start[0] == '.') return 1;
    if (length == 2 && start[0] == '.' && start[1] == '.') return 1;
  }
  return 0;
}

// MatchName, with `dir` the identity of `dirFd` when it is known.
static int Match(int dirFd, const struct stat* dir, const char* name, char* actual,
                 unsigned* chosenBy) {
  unsigned decided = 0;
  if (chosenBy == nullptr) chosenBy = &decided;
  *chosenBy = 0;
  if (strlen(name) > static_cast<size_t>(kMaxNameLength)) {
    NoteFailure(ENAMETOOLONG);
    return 0;
  }
  // The system would read a "/" as a separator of its own.
  if (strchr(name, '/') != nullptr) {
    NoteFailure(ENOENT);
    return 0;
  }
  // Only letters that are characters of their own: a second byte that
  // looks like one (ツ is 83h 63h) makes no name lower case.
  unsigned cases = AsciiLetterCases(name);
  int hasLower = (cases & kHasLowerCase) != 0;
  if (cases == 0) {
    // No letters: case cannot make two names alike.
    strcpy(actual, name);
    *chosenBy = kChosenByName;
    return 1;
  }
  if (hasLower) {
    // Only the host produces lower case, so the exact entry is the one meant.
    struct stat st;
    if (SysFstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
      strcpy(actual, name);
      return 1;
    }
  }
  int count = dir != nullptr ? CountCaseMatchesIn(dirFd, *dir, name, actual, chosenBy)
                             : CountCaseMatches(dirFd, name, actual, chosenBy);
  if (count < 0) NoteListingFailure(errno);
  if (count == 0) NoteFailure(ENOENT);
  if (count > 1) NoteFailure(kAmbiguousName);
  return count == 1;
}

int MatchName(int dirFd, const char* name, char* actual, unsigned* chosenBy) {
  return Match(dirFd, nullptr, name, actual, chosenBy);
}

int MatchNameIn(int dirFd, const struct stat& dir, const char* name, char* actual,
                unsigned* chosenBy) {
  return Match(dirFd, &dir, name, actual, chosenBy);
}

void CloseTrace(WalkTrace* trace) {
  for (size_t i = 0; i + 1 < trace->count; ++i) SysClose(trace->dirFd[i]);
  trace->count = 0;
}

int WalkNames(int baseFd, char* const* names, size_t count, const char* exactFirst, int stayOnMount,
              int* holderFd, char* leafName, WalkTrace* trace) {
  if (trace != nullptr) {
    trace->count = 0;
    trace->mountEpoch = MountEpoch();
  }
  if (count > kMaxTracedNames) trace = nullptr;
  int fd = baseFd;
  for (size_t i = 0; i < count; ++i) {
    char actual[kMaxNameLength + 1];
    unsigned chosenBy = 0;
    if (i == 0 && exactFirst != nullptr && strcmp(names[0], exactFirst) == 0) {
      strcpy(actual, exactFirst);
    } else if (!MatchName(fd, names[i], actual, &chosenBy)) {
      PlaceListingFailure(i);
      break;
    }
    if (trace != nullptr) {
      strcpy(trace->actual[i], actual);
      trace->chosenBy[i] = chosenBy;
    }
    if (i + 1 == count) {
      *holderFd = fd;
      strcpy(leafName, actual);
      if (trace != nullptr) trace->count = count;
      return 1;
    }
    int next = OpenDirectoryAt(fd, actual);
    if (next < 0 && (errno == EACCES || errno == EPERM)) {
      // Opened to be read: one the user may pass through but not read
      // stops the walk, and the report names it, not the path below.
      NoteListingFailure(errno);
      PlaceListingFailure(i + 1);
    } else if (next < 0) {
      NoteFailure(errno);
    }
    if (next >= 0 && stayOnMount && OnOtherMount(fd, next)) {
      NoteFailure(kMountPoint);
      SysClose(next);
      next = -1;
    }
    if (trace == nullptr) {
      if (fd != baseFd) SysClose(fd);
    } else if (next >= 0) {
      struct stat st;
      if (SysFstat(next, &st) != 0) {
        NoteFailure(errno);
        SysClose(next);
        next = -1;
      } else {
        trace->dirFd[i] = next;
        trace->dev[i] = st.st_dev;
        trace->ino[i] = st.st_ino;
        trace->count = i + 2;  // so far: what CloseTrace closes
      }
    }
    fd = next;
    if (fd < 0) break;
  }
  if (trace != nullptr) {
    CloseTrace(trace);
  } else if (fd != baseFd && fd >= 0) {
    SysClose(fd);
  }
  return 0;
}
