#include "platform/posix/names/host_path.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos_services.h"
#include "platform/posix/console/host_characters.h"
#include "platform/posix/names/descriptors.h"
#include "platform/posix/names/host_failure.h"
#include "platform/posix/names/mounts.h"
#include "platform/posix/system_calls.h"
#include "walker/characters.h"

// Returns the end of the component that starts at `p`: a separator or the
// NUL. The second byte of a double-byte character (表 is 95h 5Ch) is never
// a separator; a "/" after a lead byte always is.
static const char* ComponentEnd(const char* p) {
  // Where ASCII bytes are characters alone, a run of them is read as such.
  if (AsciiStandsAlone()) {
    while (*p != '\0' && static_cast<unsigned char>(*p) < 0x80 && !IsSeparator(*p)) ++p;
  }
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

// Returns nonzero when `name` holds a single-byte ASCII letter that is a
// character of its own (AsciiLetterCases), without asking the locale for
// each byte where ASCII bytes are characters alone.
static int HasAsciiLetter(const char* name) {
  if (AsciiStandsAlone()) {
    const char* at = name;
    for (; static_cast<unsigned char>(*at) - 1u < 0x7Fu; ++at) {
      char folded = static_cast<char>(*at | 0x20);
      if (folded >= 'a' && folded <= 'z') return 1;
    }
    if (*at == '\0') return 0;
  }
  return AsciiLetterCases(name) != 0;
}

// Returns nonzero when `name` can name an entry at all; else notes why not.
static int Nameable(const char* name) {
  if (strlen(name) > static_cast<size_t>(kMaxNameLength)) {
    NoteFailure(ENAMETOOLONG);
    return 0;
  }
  // The system would read a "/" as a separator of its own.
  if (strchr(name, '/') != nullptr) {
    NoteFailure(ENOENT);
    return 0;
  }
  return 1;
}

// Returns 1 and the one entry of `dirFd` equal to `name` but for the case
// of single-byte ASCII letters, by one read of the directory; 0, the reason
// noted, when there is none or more than one. Only letters that are
// characters of their own fold: a second byte that looks like one (ツ is
// 83h 63h) never does.
static int MatchIgnoringCase(int dirFd, const char* name, char* actual) {
  if (!HasAsciiLetter(name)) {
    // No letters: case cannot make two names alike.
    NoteFailure(ENOENT);
    return 0;
  }
  // A descriptor of its own: a search's offset in `dirFd` stays where it is.
  int fd = NewDescriptor([&] { return SysOpenat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  DIR* stream = fd >= 0 ? SysFdopendir(fd) : nullptr;
  if (stream == nullptr) {
    int error = errno;
    if (fd >= 0) SysClose(fd);
    NoteListingFailure(error);
    return 0;
  }
  int count = 0;
  errno = 0;
  while (struct dirent* entry = SysReaddir(stream)) {
    if (!EqualsIgnoringAsciiCase(entry->d_name, name)) continue;
    if (count++ == 0) strcpy(actual, entry->d_name);
  }
  // A directory read only in part may hide a twin.
  int error = errno;
  SysClosedir(stream);
  if (error != 0) {
    NoteListingFailure(error);
    return 0;
  }
  if (count == 0) NoteFailure(ENOENT);
  if (count > 1) NoteFailure(kAmbiguousName);
  return count == 1;
}

int MatchName(int dirFd, const char* name, char* actual) {
  EntryLook look;
  int looked;
  return MatchNameLooking(dirFd, name, actual, &look, &looked);
}

int MatchNameLooking(int dirFd, const char* name, char* actual, EntryLook* look, int* looked) {
  *looked = 0;
  if (!Nameable(name)) return 0;
  // No letters: the entry spelt so, or none, which the caller's own look
  // at it finds.
  if (!HasAsciiLetter(name)) {
    strcpy(actual, name);
    return 1;
  }
  // The look that finds the entry spelt so is the one the caller needs.
  if (LookAtEntry(dirFd, name, look) == 0) {
    strcpy(actual, name);
    *looked = 1;
    return 1;
  }
  if (errno != ENOENT) {
    // The directory cannot be looked in: the report names it.
    NoteListingFailure(errno);
    return 0;
  }
  return MatchIgnoringCase(dirFd, name, actual);
}

// Opens the directory that `name` in `fd` stands for: spelt exactly so when
// it exists, else matched ignoring case, unless `exactOnly` (a name the
// directory's own search returned). Its actual name goes to `actual`.
// Returns the descriptor, or -1 with the reason noted, a directory that
// cannot be read placed after the path's first `namesAbove` names.
static int OpenNamedDirectory(int fd, const char* name, int exactOnly, size_t namesAbove,
                              char* actual) {
  if (!Nameable(name)) return -1;
  strcpy(actual, name);
  int next = OpenDirectoryAt(fd, name);
  if (next < 0 && errno == ENOENT && !exactOnly) {
    if (!MatchIgnoringCase(fd, name, actual)) {
      PlaceListingFailure(namesAbove);
      return -1;
    }
    next = OpenDirectoryAt(fd, actual);
  }
  if (next < 0 && (errno == EACCES || errno == EPERM)) {
    // Opened to be read: one the user may pass through but not read
    // stops the walk, and the report names it, not the path below.
    NoteListingFailure(errno);
    PlaceListingFailure(namesAbove + 1);
  } else if (next < 0) {
    NoteFailure(errno);
  }
  return next;
}

int WalkNames(int baseFd, char* const* names, size_t count, const char* exactFirst, int stayOnMount,
              int* holderFd, char* leafName, EntryLook* leafLook, int* leafLooked) {
  EntryLook unused;
  int looked = 0;
  if (leafLook == nullptr) leafLook = &unused;
  if (leafLooked == nullptr) leafLooked = &looked;
  *leafLooked = 0;
  int fd = baseFd;
  for (size_t i = 0; i < count; ++i) {
    char actual[kMaxNameLength + 1];
    int exact = i == 0 && exactFirst != nullptr && strcmp(names[0], exactFirst) == 0;
    if (i + 1 == count) {
      if (exact) {
        strcpy(leafName, exactFirst);
      } else if (!MatchNameLooking(fd, names[i], leafName, leafLook, leafLooked)) {
        PlaceListingFailure(i);
        break;
      }
      *holderFd = fd;
      return 1;
    }
    int next = OpenNamedDirectory(fd, names[i], exact, i, actual);
    if (next >= 0 && stayOnMount && OnOtherMount(fd, next)) {
      NoteFailure(kMountPoint);
      SysClose(next);
      next = -1;
    }
    if (fd != baseFd) SysClose(fd);
    fd = next;
    if (fd < 0) return 0;
  }
  if (fd != baseFd) SysClose(fd);
  return 0;
}
