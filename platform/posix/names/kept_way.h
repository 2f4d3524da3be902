// The directories on the way from a drive's root to the directory that
// holds the last typed path resolved, kept open, so that the next typed
// path through them (the same listed directory's next service, or the next
// listed directory beside it) costs one look at each name instead of an
// open and a close: bench/host_delete.py's separate arguments.
//
// A kept directory serves only while its name, spelt exactly as typed,
// still leads to it, not through a link, as a look made then shows: one
// renamed or replaced, or covered by a mount, fails the look and is opened
// afresh. Only names taken exactly as spelt are kept, so a case twin made
// since changes nothing they name.
//
// A check holds until zorv next acts (a search, a deletion, a removal, an
// attribute change) or waits for a key (while which another process may
// change the tree, as at the drive question): the looks in between act on
// nothing, and what they see could change as well right after them. So
// the looks before the walk (whether each listed directory is a drive's
// root, what is there before anything goes) cost 5,000 listed directories
// in one parent one check of it, not 10,000, and a listed directory's
// removal uses the check of the look just before it. Every search starts
// with a check of its own, so no walk ever goes through a directory that
// only an earlier check vouched for.
#ifndef ZORV_PLATFORM_POSIX_NAMES_KEPT_WAY_H_
#define ZORV_PLATFORM_POSIX_NAMES_KEPT_WAY_H_

#include <stddef.h>

// Returns the directory that `names` (`count` of them, each a real
// directory spelt exactly so, never a link) lead to from the drive root
// `rootFd`, lent until ReturnKeptWay; -1 when they do not, when they are
// too many to keep, or while one is lent. The caller then walks them as
// usual, which notes why.
int KeptWayTo(int rootFd, char* const* names, size_t count);

// Lends `fd` again, a kept directory KeptWayTo lent, and returns 1 when
// the epoch (KeptWayEpoch) is still `epoch`: the same directory, vouched
// for by the same check. 0, lending nothing, otherwise.
int LendKeptWayAgain(int fd, unsigned epoch);

// Gives back the directory KeptWayTo lent.
void ReturnKeptWay();

// Says that zorv is about to act, or waited for a key: the next use checks
// the kept directories again.
void RecheckKeptWay();

// Returns a number that changes whenever a check of the kept directories
// stops holding or a kept directory is closed or opened: what was found
// through them while it stays the same was found in the same directories,
// with nothing acted on since.
unsigned KeptWayEpoch();

// Closes every kept directory, unless one is lent.
void ForgetKeptWay();

#endif  // ZORV_PLATFORM_POSIX_NAMES_KEPT_WAY_H_
