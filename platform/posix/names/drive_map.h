// Drive letters on the host: C: is the directory zorv started in and
// ZORV_DRIVE_<letter>=<dir> maps any letter; every other letter is invalid.
// Each mapped root is opened once and kept open for the whole run.
#ifndef ZORV_PLATFORM_POSIX_NAMES_DRIVE_MAP_H_
#define ZORV_PLATFORM_POSIX_NAMES_DRIVE_MAP_H_

#include <sys/types.h>

// Returns the open descriptor of the root of drive `letter` (either case),
// or -1 when the letter is not mapped or its directory cannot be opened.
int DriveRootFd(char letter);

// Returns nonzero when (dev, ino) is the root directory of any mapped drive.
int IsMappedRoot(dev_t dev, ino_t ino);

// Returns nonzero when (dev, ino) is the directory zorv was started in.
int IsStartDirectory(dev_t dev, ino_t ino);

#endif  // ZORV_PLATFORM_POSIX_NAMES_DRIVE_MAP_H_
