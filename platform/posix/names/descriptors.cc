#include "platform/posix/names/descriptors.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "platform/posix/system_calls.h"

// Room for standard streams, the drive roots, the console and the few
// descriptors a single resolution holds for a moment.
static const int kReservedDescriptors = 64;
static const int kMinimumBudget = 8;

// The descriptor budget and the sources NewDescriptor takes spare ones from.
static struct {
  int (*spareSource)();
  int (*keptSource)();
  int budget;  // 0 until first asked
} descriptors = {nullptr, nullptr, 0};

void SetSpareDescriptorSource(int (*release)()) { descriptors.spareSource = release; }

void SetKeptDescriptorSource(int (*release)()) { descriptors.keptSource = release; }

int ReleaseSpareDescriptor() {
  if (descriptors.keptSource != nullptr && descriptors.keptSource()) return 1;
  return descriptors.spareSource != nullptr && descriptors.spareSource();
}

// Searches keep at least this many after a claim: below it, a walk of
// ordinary depth would give up and reopen descriptors.
static const int kBudgetAfterClaims = 128;

int ClaimDescriptors(int count) {
  int have = SearchDescriptorBudget();
  if (have - count < kBudgetAfterClaims) return 0;
  descriptors.budget = have - count;
  return 1;
}

int SearchDescriptorBudget() {
  if (descriptors.budget != 0) return descriptors.budget;
  struct rlimit limit;
  rlim_t soft = 1024;
  if (SysGetrlimit(RLIMIT_NOFILE, &limit) == 0) {
    soft = limit.rlim_cur;
    if (limit.rlim_cur < limit.rlim_max) {
      struct rlimit raised = limit;
      raised.rlim_cur = limit.rlim_max;
      // An unlimited hard limit may still be refused; keep the old one then.
      if (SysSetrlimit(RLIMIT_NOFILE, &raised) == 0) soft = raised.rlim_cur;
    }
  }
  const rlim_t kCap = 1 << 20;
  if (soft == RLIM_INFINITY || soft > kCap) soft = kCap;
  int usable = static_cast<int>(soft) - kReservedDescriptors;
  descriptors.budget = usable < kMinimumBudget ? kMinimumBudget : usable;
  return descriptors.budget;
}

int OpenDirectoryAt(int dirFd, const char* name) {
  return NewDescriptor(
      [&] { return SysOpenat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); });
}
