#include "platform/posix/names/drive_map.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/system_calls.h"

namespace {

struct Drive {
  int fd;  // -1: not mapped
  dev_t dev;
  ino_t ino;
};

// The drives, all opened on first use.
struct {
  Drive drives[26];
  // The mapped ones, for the tests that ask about every root: most runs
  // map one drive, and every listed directory is asked about several times.
  const Drive* mapped[26];
  int mappedCount;
  struct stat startDirectory;
  int startDirectoryKnown;
  int initialized;
} mapping;

// The mapping's own directory may be reached through links: the user named
// it. Only what lies below a root is never followed.
int OpenRoot(const char* dir, Drive* drive) {
  drive->fd = SysOpenat(AT_FDCWD, dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (drive->fd < 0) return 0;
  struct stat st;
  if (SysFstat(drive->fd, &st) != 0) {
    SysClose(drive->fd);
    drive->fd = -1;
    return 0;
  }
  drive->dev = st.st_dev;
  drive->ino = st.st_ino;
  return 1;
}

// Every drive is opened before the first service runs, so the set of roots
// never changes during a walk.
void Initialize() {
  if (mapping.initialized) return;
  mapping.initialized = 1;
  mapping.startDirectoryKnown = SysFstatat(AT_FDCWD, ".", &mapping.startDirectory, 0) == 0;
  for (int i = 0; i < 26; ++i) {
    mapping.drives[i].fd = -1;
    char name[] = "ZORV_DRIVE_?";
    name[sizeof name - 2] = static_cast<char>('A' + i);
    const char* dir = getenv(name);
    if (dir == nullptr) {
      name[sizeof name - 2] = static_cast<char>('a' + i);
      dir = getenv(name);
    }
    if (dir == nullptr && i == 'C' - 'A') dir = ".";
    if (dir != nullptr && dir[0] != '\0' && OpenRoot(dir, &mapping.drives[i]))
      mapping.mapped[mapping.mappedCount++] = &mapping.drives[i];
  }
}

}  // namespace

int DriveRootFd(char letter) {
  Initialize();
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'Z') return -1;
  return mapping.drives[letter - 'A'].fd;
}

int IsMappedRoot(dev_t dev, ino_t ino) {
  Initialize();
  for (int i = 0; i < mapping.mappedCount; ++i) {
    if (mapping.mapped[i]->dev == dev && mapping.mapped[i]->ino == ino) return 1;
  }
  return 0;
}

int IsStartDirectory(dev_t dev, ino_t ino) {
  Initialize();
  return mapping.startDirectoryKnown && mapping.startDirectory.st_dev == dev &&
         mapping.startDirectory.st_ino == ino;
}
