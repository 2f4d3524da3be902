// DOS-style paths on the host: the components after "X:" (\ and / both
// separate) and how one component finds its entry in a directory.
#ifndef ZORV_PLATFORM_POSIX_NAMES_HOST_PATH_H_
#define ZORV_PLATFORM_POSIX_NAMES_HOST_PATH_H_

#include <stddef.h>

#include "platform/dos_services.h"
#include "platform/posix/names/mounts.h"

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

// Returns 1 and copies into `actual` (kMaxNameLength + 1 bytes) the name of
// the entry of `dirFd` that `name` stands for: `name` itself when an entry
// is spelt exactly so (its parent is not read), even beside a twin that
// differs in case; only where none is, the one entry equal to it but for
// the case of single-byte ASCII letters that are whole characters, found by
// one read of the directory. Returns 0 when there is none, or two or more
// (kAmbiguousName), with the reason noted.
int MatchName(int dirFd, const char* name, char* actual);

// As MatchName; where the entry spelt exactly so was found, its look
// (mounts.h) is in `*look` and `*looked` is 1, else `*looked` is 0.
int MatchNameLooking(int dirFd, const char* name, char* actual, EntryLook* look, int* looked);

// Follows `names` (count >= 1) from the directory `baseFd`, each matched as
// MatchName does: each name but the last must be a real directory, never a
// link. `exactFirst`, when not null, is a name the directory's own search
// returned, taken exactly. Returns 1, the directory that holds the last
// entry in `holderFd` (baseFd itself, or a new descriptor the caller
// closes) and its actual name in `leafName`; 0 when a name is missing,
// ambiguous or not a directory, or, with `stayOnMount`, when a directory on
// the way is the root of another mount. When `leafLook` is given, the look
// at the last entry that found it spelt exactly so is kept there and
// `*leafLooked` set to 1; else `*leafLooked` is 0.
int WalkNames(int baseFd, char* const* names, size_t count, const char* exactFirst, int stayOnMount,
              int* holderFd, char* leafName, EntryLook* leafLook = nullptr,
              int* leafLooked = nullptr);

#endif  // ZORV_PLATFORM_POSIX_NAMES_HOST_PATH_H_
