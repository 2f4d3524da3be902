// Opening directories below a drive root without following links, and
// keeping within the process's descriptor limit however deep a walk goes.
#ifndef ZORV_PLATFORM_POSIX_DESCRIPTORS_H_
#define ZORV_PLATFORM_POSIX_DESCRIPTORS_H_

// Returns a new descriptor for the real directory `name` inside `dirFd`,
// or -1 when it is missing, a link or not a directory. When the process
// is out of descriptors, idle searches give theirs up and it tries again.
int OpenDirectoryAt(int dirFd, const char* name);

// Returns how many descriptors live searches may hold at once: the soft
// limit, raised towards the hard one on first use, less a reserve.
int SearchDescriptorBudget();

// Closes the descriptor of one idle search (it is opened again by name when
// needed). Returns nonzero when one was closed. Defined by the search table.
int ReleaseSpareDescriptor();

#endif  // ZORV_PLATFORM_POSIX_DESCRIPTORS_H_
