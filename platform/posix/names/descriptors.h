// Opening directories below a drive root without following links, and
// keeping within the process's descriptor limit however deep a walk goes.
#ifndef ZORV_PLATFORM_POSIX_NAMES_DESCRIPTORS_H_
#define ZORV_PLATFORM_POSIX_NAMES_DESCRIPTORS_H_

#include <errno.h>

// Names the function that closes one idle descriptor (returning nonzero
// when it closed one) for NewDescriptor to call when none is left: the
// search table's, so that this file needs nothing of it.
void SetSpareDescriptorSource(int (*release)());

// Names a second such function, tried first: the kept way's (kept_way.h),
// whose descriptors cost least to give up.
void SetKeptDescriptorSource(int (*release)());

// Closes idle descriptors through the sources set above; returns nonzero
// when any was closed.
int ReleaseSpareDescriptor();

// Returns the descriptor `open` makes (a callable returning one, or -1 with
// errno set). Every call that makes a descriptor goes through here: when
// the process is out of them, idle searches give theirs up one at a time
// and it is tried again, so the walk goes on under any limit that leaves
// room for the searches it must keep.
template <typename Open>
int NewDescriptor(Open open) {
  for (;;) {
    int fd = open();
    if (fd >= 0) return fd;
    if ((errno != EMFILE && errno != ENFILE) || !ReleaseSpareDescriptor()) return -1;
  }
}

// Returns a new descriptor for the real directory `name` inside `dirFd`,
// or -1 when it is missing, a link or not a directory.
int OpenDirectoryAt(int dirFd, const char* name);

// Returns how many descriptors live searches may hold at once: the soft
// limit, raised towards the hard one on first use, less a reserve and less
// what ClaimDescriptors took.
int SearchDescriptorBudget();

// Takes `count` descriptors out of the searches' budget for another use
// that holds them for a while. Returns nonzero when it did; 0, taking
// nothing, under a limit so tight that the searches need them all.
int ClaimDescriptors(int count);

#endif  // ZORV_PLATFORM_POSIX_NAMES_DESCRIPTORS_H_
