#include "platform/posix/names/mount_changes.h"

#include <fcntl.h>
#include <poll.h>

#include "platform/posix/names/descriptors.h"
#include "platform/posix/system_calls.h"

namespace {

int noticeFd = -1;
int refused = 0;  // no notice can be had: nothing is vouched for
unsigned epoch = 0;

// Ends the notices for the rest of the run.
void Refuse() {
  if (noticeFd >= 0) SysClose(noticeFd);
  noticeFd = -1;
  refused = 1;
  epoch = 0;
}

}  // namespace

int MountNoticeFd() {
  if (noticeFd >= 0 || refused) return noticeFd;
  // The file's state counts from its opening: every later mount or
  // unmount in this namespace raises POLLPRI once.
  noticeFd = NewDescriptor(
      [] { return SysOpenat(AT_FDCWD, "/proc/self/mountinfo", O_RDONLY | O_CLOEXEC); });
  if (noticeFd < 0) {
    refused = 1;
    return -1;
  }
  epoch = 1;
  return noticeFd;
}

void NoteMountNotice(int revents) {
  if (noticeFd < 0) return;
  if (revents >= 0 && (revents & POLLNVAL)) {
    Refuse();
    return;
  }
  // The file is always readable; anything more is a change. A poll that
  // failed told nothing, so it counts as one too.
  if (revents >= 0 && (revents & ~(POLLIN | POLLRDNORM)) == 0) return;
  if (++epoch == 0) epoch = 1;
}

unsigned MountEpoch() { return epoch; }
