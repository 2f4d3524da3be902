#include "platform/posix/entries/host_attributes.h"

#include <sys/stat.h>

#include "platform/dos_services.h"

unsigned AttributesOf(mode_t mode, const char* name) {
  unsigned attr = 0;
  if (S_ISDIR(mode)) {
    attr |= kAttrDirectory;
  } else {
    attr |= kAttrArchive;
    if (!S_ISREG(mode) && !S_ISLNK(mode)) attr |= kAttrSystem;
  }
  if (!S_ISLNK(mode) && (mode & S_IWUSR) == 0) attr |= kAttrReadOnly;
  if (name[0] == '.') attr |= kAttrHidden;
  return attr;
}
