// DOS-style paths on the host: the components after "X:" (\ and / both
// separate) and how one component finds its entry in a directory.
#ifndef ZORV_PLATFORM_POSIX_NAMES_HOST_PATH_H_
#define ZORV_PLATFORM_POSIX_NAMES_HOST_PATH_H_

#include <stddef.h>
#include <sys/stat.h>
#include <sys/types.h>

#include "platform/dos_services.h"

// A path this long or shorter is split on the stack, without an allocation:
// every service on a listed directory or a file splits one.
const size_t kShortSplitPath = 128;

// The names of a path below its drive root, "." and ".." already applied.
// Not to be copied: its names may point into its own arrays.
struct SplitPath {
  char* storage;  // copy of the text the names point into: owned, or shortStorage
  char** names;   // array of `count` names: owned, or shortNames
  size_t count;   // 0 for the root itself
  char shortStorage[kShortSplitPath + 1];
  char* shortNames[kShortSplitPath / 2 + 1];
};

// Returns 1 and fills `out` with the names of `tail` (the text after "X:");
// 0 when the path climbs above its root. Release with FreeSplitPath.
int SplitComponents(const char* tail, SplitPath* out);
void FreeSplitPath(SplitPath* path);

// Returns nonzero when a component of `text` is "." or "..".
int HasDotComponent(const char* text);

// Returns nonzero for \ and /.
inline int IsSeparator(char c) { return c == '\\' || c == '/'; }

// What decided a MatchName: the name alone (it has no letters), or the kept
// name set of that serial (name_sets.h); 0 when neither (an exact entry, or
// a read of a directory whose names are not kept), which only a fresh
// lookup can confirm.
const unsigned kChosenByName = ~0u;

// Returns the serial of the kept name set that `chosenBy` names, or 0.
inline unsigned ChoosingSet(unsigned chosenBy) { return chosenBy == kChosenByName ? 0 : chosenBy; }

// Returns 1 and copies into `actual` (kMaxNameLength + 1 bytes) the name of
// the entry of `dirFd` that `name` stands for: the exact name, else the one
// entry equal to it ignoring ASCII case. Returns 0 when there is none or
// more than one. A name without lower-case letters (the core raises what
// the user typed) is taken exactly only when no case twin exists. Sets
// `*chosenBy`, when given, to what decided.
int MatchName(int dirFd, const char* name, char* actual, unsigned* chosenBy = nullptr);

// As MatchName, in a directory of known identity `dir` whose name set's
// queued changes were just read (name_sets.h).
int MatchNameIn(int dirFd, const struct stat& dir, const char* name, char* actual,
                unsigned* chosenBy);

// The directories a walk of names passed through and what chose each name,
// for reusing the walk while all of it still holds (last_resolution.h).
const size_t kMaxTracedNames = 4;
struct WalkTrace {
  size_t count;  // names traced; 0 when the walk was too long to trace
  char actual[kMaxTracedNames][kMaxNameLength + 1];
  unsigned chosenBy[kMaxTracedNames];
  int dirFd[kMaxTracedNames];  // for each name but the last, the directory
  dev_t dev[kMaxTracedNames];  // it names, kept open, and its identity
  ino_t ino[kMaxTracedNames];
  unsigned mountEpoch;  // MountEpoch() from before those directories were opened
};

// Follows `names` (count >= 1) from the directory `baseFd`: each name but
// the last must be a real directory. `exactFirst`, when not null, is a name
// the directory's own search returned, taken exactly. Returns 1, the
// directory that holds the last entry in `holderFd` (baseFd itself, or a new
// descriptor the caller closes) and its actual name in `leafName`; 0 when a
// name is missing, ambiguous or not a directory, or, with `stayOnMount`,
// when a directory on the way is the root of another mount. With `trace`
// (and at most kMaxTracedNames names) the directories on the way stay open
// in it, the holder among them, and the caller closes them all.
int WalkNames(int baseFd, char* const* names, size_t count, const char* exactFirst, int stayOnMount,
              int* holderFd, char* leafName, WalkTrace* trace = nullptr);

// Closes the directories `trace` keeps open and empties it.
void CloseTrace(WalkTrace* trace);

#endif  // ZORV_PLATFORM_POSIX_NAMES_HOST_PATH_H_
