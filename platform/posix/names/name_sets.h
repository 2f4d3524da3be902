// The names of the directories a run looks names up in, read once and kept
// while the kernel vouches that none was added since, so N arguments in one
// directory cost one read of it instead of N.
#ifndef ZORV_PLATFORM_POSIX_NAMES_NAME_SETS_H_
#define ZORV_PLATFORM_POSIX_NAMES_NAME_SETS_H_

#include <sys/stat.h>

struct EntryLook;

// Returns how many entries of the directory `dirFd` equal `name` ignoring
// ASCII case, with the first copied into `actual` (kMaxNameLength + 1
// bytes); -1, errno set, when the directory cannot be read to its end.
// `*kept` is the serial of the kept set that answered, or 0 when none is
// kept for the directory.
int CountCaseMatches(int dirFd, const char* name, char* actual, unsigned* kept);

// As CountCaseMatches, for a directory whose identity `dir` is known and
// whose queued changes RefreshNameSets has just read.
int CountCaseMatchesIn(int dirFd, const struct stat& dir, const char* name, char* actual,
                       unsigned* kept);

// Reads what the kernel queued since, so that NameSetKept and NameSetHolds
// answer for now, and MountEpoch (mount_changes.h) with them.
void RefreshNameSets();

// Returns nonzero when the set of serial `kept` is still kept: no entry
// came to its directory since it answered.
int NameSetKept(unsigned kept);

// Returns nonzero when the set of serial `kept` is still kept and still
// holds the entry named exactly `name`: since its directory was first
// watched no entry came there, and none of that name went or was renamed
// away, so the name is still bound to the very inode it was then.
int NameSetHolds(unsigned kept, const char* name);

// Keeps `look` (platform/posix/entries/mounts.h), made of the entry `name`
// of the directory of the kept set `kept` after the poll that gave the
// mount state `epoch` (MountEpoch), for SeenStill. Keeps nothing when the
// set no longer holds the name, or `epoch` is 0.
void KeepSeen(unsigned kept, const char* name, const EntryLook& look, unsigned epoch);

// Returns 1 and fills `look` (type, mode, identity and mount facts only)
// with what KeepSeen kept of `name` while the kernel vouches that it still
// holds: the set is kept and holds the name, no event came for it since (a
// change of its mode or owner raises one), and no mount or unmount came
// since before the look. Returns 0 otherwise.
int SeenStill(unsigned kept, const char* name, EntryLook* look);

#endif  // ZORV_PLATFORM_POSIX_NAMES_NAME_SETS_H_
