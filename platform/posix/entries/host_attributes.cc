#include "platform/posix/entries/host_attributes.h"

#include <dirent.h>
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

static int readOnlyIgnored = 0;

void ReadOnlyDecidesNothing() { readOnlyIgnored = 1; }

int ReadOnlyIgnored() { return readOnlyIgnored; }

int ModeOfListedType(unsigned char type, mode_t* mode) {
  mode_t format;
  switch (type) {
    case DT_REG:
      format = S_IFREG;
      break;
    case DT_DIR:
      format = S_IFDIR;
      break;
    case DT_LNK:
      format = S_IFLNK;
      break;
    case DT_FIFO:
      format = S_IFIFO;
      break;
    case DT_SOCK:
      format = S_IFSOCK;
      break;
    case DT_CHR:
      format = S_IFCHR;
      break;
    case DT_BLK:
      format = S_IFBLK;
      break;
    default:
      return 0;
  }
  *mode = format | S_IRWXU;
  return 1;
}
