// The host layer under injected faults. Every system call of its
// file-system half, one at a time, fails (EMFILE, ENOMEM, EIO, EINTR), finds
// its entry gone (deleted by someone else just before), reads short, or
// finds a directory of the tree swapped for a link to outside it. Each run,
// in a child process of its own on a fresh tree, must keep everything
// outside the named tree, say why whatever stays stays, give back every
// descriptor, and never end on a signal.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <initializer_list>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "app/zorv_main.h"
#include "platform/posix/system_calls.h"

namespace {

enum Kind {
  kOpenat,
  kClose,
  kDupfd,
  kFstat,
  kFstatat,
  kStatx,
  kHandle,
  kUnlinkat,
  kRead,
  kFdopendir,
  kReaddir,
  kClosedir,
  kGetdents,
  kThreadCreate,
  kKinds
};
const char* const kKindNames[kKinds] = {
    "openat",   "close", "dupfd",     "fstat",   "fstatat",  "statx",    "handle",
    "unlinkat", "read",  "fdopendir", "readdir", "closedir", "getdents", "thread_create"};

enum Action { kNothing, kFail, kVanish, kShortRead, kSwapForLink, kMakeTwin, kMountOver };

struct Plan {
  Kind kind = kOpenat;
  int nth = 0;  // the planned call's number among its kind's, from 1
  Action action = kNothing;
  int error = 0;
  bool refuseMounts = false;   // statx and name_to_handle_at always refused
  bool siblings = false;       // names C:\p\a and C:\p\b instead of C:\t
  int manyFiles = 0;           // files in C:\T\MANY, enough to fill batches
  bool alsoMore = false;       // as many again in C:\T\MORE
  std::string failName;        // unlinkat of this name fails with `error`
  bool failEveryFile = false;  // every unlinkat of a file fails with `error`
  bool vanishHolder = false;   // the first unlinkat in MANY finds MANY gone
  // Once a thread is made, the walk's thread waits at its next dupfd until
  // a thread has unlinked, so that it cannot take every batch itself.
  bool awaitThreads = false;
  int fileLimit = 0;          // RLIMIT_NOFILE of the run, when nonzero
  bool deleteAtOnce = false;  // one CPU allowed: no batch, no thread
  // The CPUs the system-call table says zorv may use, whatever the machine
  // has, so that every run starts the same threads everywhere.
  long cpus = 3;
  // kMountOver: the directory below the run's root a tmpfs is mounted over,
  // in a mount namespace of the run's own.
  std::string mountOver;
  // kSwapForLink: the directory below the run's root moved away for a link.
  std::string swapped = "c/t/sub";
  // What a thread's usage says: by default it never sleeps.
  enum Usage { kNeverSleeps, kSleepsInEveryCall, kUsageRefused } usage = kNeverSleeps;
  // The threads' unlinks in the second of MANY and MORE that they reach
  // wait until this many threads are made, a thread's creation has failed,
  // or the walk has begun this many batches there: the batches handed on
  // meanwhile wait for a thread.
  int holdUntilThreads = 0;  // 0: no hold
  int holdUntilBatches = 0;
  bool untyped = false;  // every listing says DT_UNKNOWN, as some file systems do
  int chainLevels = 0;   // C:\T\A1\A2\...\A<n>, a file F in each
  // Another process swaps the directory `swapDir` (below the run's root)
  // once, just before the first openat or unlinkat of the name
  // `swapBefore`: moved to `movedTo` (below the run's root), and then a
  // link to outside, or a directory of the same names (an impostor), put
  // in its place; or a tmpfs holding the same names mounted over it.
  // `alsoMove`, when set, is moved out of the tree first, to "moved-also".
  enum Swap { kNoSwap, kMove, kLinkOut, kImpostor, kMountOn } swap = kNoSwap;
  std::string swapDir;
  std::string swapBefore;
  std::string movedTo = "moved";
  std::string alsoMove;
  std::string heldAway;  // a directory below the run's root zorv is to hold no
                         // descriptor of when the swap comes
};

// The child's plan and its calls so far, by kind: unlinkat is called from
// the threads too.
Plan plan;
std::atomic<int> calls[kKinds];
std::atomic<int> unlinksOffMainThread;
std::atomic<int> threadsMade;
std::atomic<bool> threadRefused{false};  // a planned creation failed: no more growth
// Threads that asked for their usage a third time: each has finished a
// batch and judged from it whether unlinks sleep.
std::atomic<int> threadsPastABatch{0};
std::string treeRoot;  // holds c (drive C:), outside and, once swapped, moved
std::atomic<int> unlinksDone{0};
int unlinksBeforeTwin = -1;  // how many entries had gone when the twin came
// kMountOver: 1 when the mount covered C:\P\B's file while zorv held no
// descriptor of C:\P\B itself, so that no way to the file was left.
int coveredOutOfReach = 0;
// kMountOver: the directory mounted over, drive C:'s root, how many calls
// went through a descriptor of that root since the mount (every lookup of
// a typed path begins there), and how many calls on C:\P\B went through a
// descriptor of the covered directory after such a call.
std::atomic<bool> mounted{false};
dev_t coveredDev = 0;
ino_t coveredIno = 0;
dev_t driveDev = 0;
ino_t driveIno = 0;
int rootCallsSinceMount = 0;
std::atomic<int> coveredUsedLater{0};
std::atomic<int> firstBig{0};         // the big directory the threads reached first
std::atomic<int> batchesInSecond{0};  // duplicates made of the other one
std::atomic<long> timesSlept{0};
// The swap: whether it came, whether zorv then held no descriptor of
// `plan.heldAway`, and whether what was put in place was left as it was
// made (seen before the run's own mounts go).
// Swapped from the unlink threads too: once, under its own lock.
std::atomic<int> swapped{0};
std::mutex swapping;
int heldAwayClosed = 0;
int replacementIntact = 0;
std::map<std::string, std::string> Snapshot(const std::string& dir);
std::map<std::string, std::string> replacement;

bool IsPlanned(Kind kind) { return ++calls[kind] == plan.nth && plan.kind == kind; }

// Returns true when `dirFd` is C:\T\<name>, or was before it was removed.
bool IsBigDirectory(int dirFd, const char* name) {
  char dir[4096];
  std::string link = "/proc/self/fd/" + std::to_string(dirFd);
  ssize_t length = readlink(link.c_str(), dir, sizeof dir - 1);
  if (length <= 0) return false;
  dir[length] = '\0';
  std::string big = treeRoot + "/c/t/" + name;
  return strncmp(dir, big.c_str(), big.size()) == 0 &&
         (dir[big.size()] == '\0' || strcmp(dir + big.size(), " (deleted)") == 0);
}

bool IsMany(int dirFd) { return IsBigDirectory(dirFd, "many"); }

// Returns 1 for C:\T\MANY, 2 for C:\T\MORE, else 0.
int BigDirectory(int dirFd) {
  if (IsMany(dirFd)) return 1;
  return IsBigDirectory(dirFd, "more") ? 2 : 0;
}

// Returns true when `dirFd` is the big directory the threads reached second.
bool IsSecondBig(int dirFd) {
  int big = BigDirectory(dirFd);
  return big != 0 && firstBig != 0 && big != firstBig;
}

// A thread's unlink in the second big directory waits. The wait is
// bounded, for all the calls together, so that a pool that never grows
// fails the test instead of hanging it.
void HoldInSecondBig(int dirFd) {
  static std::atomic<int> waitsLeft{60000};
  int big = BigDirectory(dirFd);
  int none = 0;
  if (big == 0 || firstBig.compare_exchange_strong(none, big) || big == firstBig) return;
  while (threadsMade < plan.holdUntilThreads && !threadRefused &&
         batchesInSecond < plan.holdUntilBatches && waitsLeft-- > 0) {
    usleep(1000);
  }
}

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

// Deletes what `path` names in `dirFd`, as another process would, when it
// lies in the named tree (C:\T or below); returns whether it did.
bool Vanish(int dirFd, const char* path) {
  if (strcmp(path, ".") == 0 || strcmp(path, "..") == 0) return false;
  char dir[4096];
  ssize_t length;
  if (dirFd == AT_FDCWD) {
    length = getcwd(dir, sizeof dir) != nullptr ? static_cast<ssize_t>(strlen(dir)) : -1;
  } else {
    std::string link = "/proc/self/fd/" + std::to_string(dirFd);
    length = readlink(link.c_str(), dir, sizeof dir - 1);
  }
  if (length <= 0) return false;
  dir[length] = '\0';
  std::string full = std::string(dir) + "/" + path;
  std::string tree = treeRoot + "/c/t";
  if (full.compare(0, tree.size(), tree) != 0 ||
      (full.size() > tree.size() && full[tree.size()] != '/')) {
    return false;
  }
  nftw(full.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
  return true;
}

// Moves the planned directory (C:\T\SUB) out of the tree, if it is still
// there, and puts a link to outside where it was.
void SwapForLink() {
  std::string sub = treeRoot + "/" + plan.swapped;
  if (rename(sub.c_str(), (treeRoot + "/moved").c_str()) != 0) return;
  if (symlink((treeRoot + "/outside").c_str(), sub.c_str()) != 0) {
    abort();  // the fixture failed: the parent sees a child killed by a signal
  }
}

// Makes C:\T, the case twin of the named C:\t, with a file in it, as
// another process would.
void MakeTwin() {
  std::string twin = treeRoot + "/c/T";
  if (mkdir(twin.c_str(), 0755) != 0) abort();
  FILE* file = fopen((twin + "/keep").c_str(), "w");
  if (file == nullptr || fputs("twin", file) < 0 || fclose(file) != 0) abort();
  unlinksBeforeTwin = unlinksDone;
}

const SystemCalls& Real() { return kRealSystemCalls; }

// Returns true when the process holds a descriptor of the directory `dir`.
bool HoldsOpen(const std::string& dir) {
  DIR* fds = opendir("/proc/self/fd");
  bool held = false;
  while (struct dirent* e = fds != nullptr ? readdir(fds) : nullptr) {
    char target[4096];
    std::string link = std::string("/proc/self/fd/") + e->d_name;
    ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
    if (length <= 0) continue;
    target[length] = '\0';
    held = held || dir == target;
  }
  if (fds != nullptr) closedir(fds);
  return held;
}

// Mounts a tmpfs over the planned directory, as another process could,
// with the name C:\P\B leading to a file of its own there.
void MountOver() {
  std::string target = treeRoot + "/" + plan.mountOver;
  std::string covered = treeRoot + "/c/p/b";
  struct stat st;
  coveredOutOfReach = lstat((covered + "/h.txt").c_str(), &st) == 0 && !HoldsOpen(covered);
  // Removed already: the planned call came after the run was done with it.
  if (lstat(target.c_str(), &st) != 0) {
    if (errno != ENOENT) abort();
    return;
  }
  coveredDev = st.st_dev;
  coveredIno = st.st_ino;
  if (lstat((treeRoot + "/c").c_str(), &st) != 0) abort();
  driveDev = st.st_dev;
  driveIno = st.st_ino;
  if (mount("zorv-test", target.c_str(), "tmpfs", 0, nullptr) != 0) abort();
  mounted = true;
  std::string b = target == covered ? target : target + "/B";
  if (b != target && mkdir(b.c_str(), 0755) != 0) abort();
  FILE* file = fopen((b + "/h.txt").c_str(), "w");
  if (file == nullptr || fputs("mounted", file) < 0 || fclose(file) != 0) abort();
}

// Makes below `to` a directory for each directory below `from` and a file
// for each other entry, holding "impostor".
void MirrorNames(const std::string& from, const std::string& to) {
  DIR* d = opendir(from.c_str());
  while (struct dirent* e = d != nullptr ? readdir(d) : nullptr) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    if (lstat((from + "/" + name).c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      if (mkdir((to + "/" + name).c_str(), 0755) != 0) abort();
      MirrorNames(from + "/" + name, to + "/" + name);
    } else {
      FILE* file = fopen((to + "/" + name).c_str(), "w");
      if (file == nullptr || fputs("impostor", file) < 0 || fclose(file) != 0) abort();
    }
  }
  if (d != nullptr) closedir(d);
}

// Swaps the planned directory, as another process would, once.
void Swap() {
  std::lock_guard<std::mutex> once(swapping);
  if (swapped) return;
  swapped = 1;
  std::string dir = treeRoot + "/" + plan.swapDir;
  heldAwayClosed = plan.heldAway.empty() || !HoldsOpen(treeRoot + "/" + plan.heldAway);
  if (!plan.alsoMove.empty() &&
      rename((treeRoot + "/" + plan.alsoMove).c_str(), (treeRoot + "/moved-also").c_str()) != 0) {
    abort();
  }
  if (plan.swap == Plan::kMountOn) {
    // The names first, while the mount does not hide them.
    std::string names = treeRoot + "/names";
    if (mkdir(names.c_str(), 0755) != 0) abort();
    MirrorNames(dir, names);
    if (mount("zorv-test", dir.c_str(), "tmpfs", 0, nullptr) != 0) abort();
    mounted = true;
    MirrorNames(names, dir);
    nftw(names.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
  } else {
    std::string moved = treeRoot + "/" + plan.movedTo;
    if (rename(dir.c_str(), moved.c_str()) != 0) abort();
    if (plan.swap == Plan::kLinkOut && symlink((treeRoot + "/outside").c_str(), dir.c_str()) != 0)
      abort();
    if (plan.swap == Plan::kImpostor) {
      if (mkdir(dir.c_str(), 0755) != 0) abort();
      MirrorNames(moved, dir);
    }
  }
  replacement = Snapshot(dir);
}

// Notes a call on C:\P\B through a descriptor of the covered C:\P made
// after a lookup from drive C:'s root began after the mount: a service that
// comes after the mount must see it. (A call in the lookup under way when
// the mount came is a race no check can close.)
void NoteCoveredUse(int dirFd, const char* path) {
  struct stat st;
  if (!mounted || dirFd < 0 || path == nullptr || Real().fstat(dirFd, &st) != 0) return;
  if (st.st_dev == driveDev && st.st_ino == driveIno) {
    ++rootCallsSinceMount;
    return;
  }
  if (rootCallsSinceMount == 0 || (strcmp(path, "b") != 0 && strcmp(path, "B") != 0)) return;
  if (st.st_dev == coveredDev && st.st_ino == coveredIno) ++coveredUsedLater;
}

// Returns true when the call is then to fail with errno set.
bool Act(Kind kind, int dirFd, const char* path) {
  if (!IsPlanned(kind)) return false;
  switch (plan.action) {
    case kFail:
      errno = plan.error;
      return true;
    case kVanish:
      if (path == nullptr || path[0] == '\0' || !Vanish(dirFd, path)) return false;
      errno = ENOENT;
      return true;
    case kSwapForLink:
      SwapForLink();
      return false;
    case kMakeTwin:
      MakeTwin();
      return false;
    case kMountOver:
      MountOver();
      return false;
    default:
      return false;
  }
}

int Openat(int dirFd, const char* path, int flags) {
  if (plan.swap != Plan::kNoSwap && plan.swapBefore == path) Swap();
  if (Act(kOpenat, dirFd, path)) return -1;
  NoteCoveredUse(dirFd, path);
  return Real().openat(dirFd, path, flags);
}
// A failed close has still closed the descriptor.
int Close(int fd) {
  int result = Real().close(fd);
  if (Act(kClose, fd, nullptr)) return -1;
  return result;
}
int Dupfd(int fd) {
  if (plan.awaitThreads && threadsMade > 0) {
    // Bounded, so a pool that never unlinks fails the test instead of
    // hanging it.
    for (int i = 0; i < 60000 && unlinksOffMainThread == 0; ++i) usleep(1000);
  }
  if (Act(kDupfd, fd, nullptr)) return -1;
  if (plan.holdUntilThreads > 0 && IsSecondBig(fd)) {
    // The second directory's batches are sized by what the first one's
    // taught: wait for a thread to have judged, bounded as above.
    for (int i = 0; i < 60000 && batchesInSecond == 0 && threadsPastABatch == 0; ++i) usleep(1000);
    ++batchesInSecond;
  }
  return Real().dupfd(fd);
}
int Fstat(int fd, struct stat* st) {
  if (Act(kFstat, fd, nullptr)) return -1;
  return Real().fstat(fd, st);
}
int Fstatat(int dirFd, const char* path, struct stat* st, int flags) {
  if (Act(kFstatat, dirFd, path)) return -1;
  NoteCoveredUse(dirFd, path);
  return Real().fstatat(dirFd, path, st, flags);
}
int Statx(int dirFd, const char* path, int flags, unsigned mask, struct statx* info) {
  if (plan.refuseMounts) {
    errno = EPERM;
    return -1;
  }
  if (Act(kStatx, dirFd, path)) return -1;
  NoteCoveredUse(dirFd, path);
  return Real().statx(dirFd, path, flags, mask, info);
}
int NameToHandle(int dirFd, const char* path, struct file_handle* handle, int* id, int flags) {
  if (plan.refuseMounts) {
    errno = EPERM;
    return -1;
  }
  if (Act(kHandle, dirFd, path)) return -1;
  return Real().name_to_handle_at(dirFd, path, handle, id, flags);
}
int Unlinkat(int dirFd, const char* path, int flags) {
  if (gettid() != getpid()) ++unlinksOffMainThread;
  if (plan.holdUntilThreads > 0 && gettid() != getpid()) HoldInSecondBig(dirFd);
  if (plan.swap != Plan::kNoSwap && plan.swapBefore == path) Swap();
  if (Act(kUnlinkat, dirFd, path)) return -1;
  NoteCoveredUse(dirFd, path);
  if ((!plan.failName.empty() && plan.failName == path) ||
      (plan.failEveryFile && (flags & AT_REMOVEDIR) == 0)) {
    errno = plan.error;
    return -1;
  }
  static std::atomic<bool> vanished{false};
  if (plan.vanishHolder && flags == 0 && IsMany(dirFd) && !vanished.exchange(true)) {
    nftw((treeRoot + "/c/t/many").c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
  }
  int result = Real().unlinkat(dirFd, path, flags);
  if (result == 0) ++unlinksDone;
  return result;
}
int ThreadCreate(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*),
                 void* argument) {
  if (Act(kThreadCreate, -1, nullptr)) {
    threadRefused = true;
    return errno;
  }
  int result = Real().thread_create(thread, attr, start, argument);
  if (result == 0) ++threadsMade;
  return result;
}
// Sleeping in every call: each unlink between two looks slept, as on a
// device that a file's blocks are discarded on.
int ThreadUsage(struct rusage* usage) {
  thread_local int asked = 0;
  if (++asked == 3) ++threadsPastABatch;
  if (plan.usage == Plan::kUsageRefused) {
    errno = EINVAL;
    return -1;
  }
  memset(usage, 0, sizeof *usage);
  if (plan.usage == Plan::kSleepsInEveryCall) usage->ru_nvcsw = timesSlept += 1000;
  return 0;
}
ssize_t Read(int fd, void* buffer, size_t size) {
  bool planned = plan.kind == kRead && calls[kRead] + 1 == plan.nth;
  if (planned && plan.action == kShortRead) {
    ++calls[kRead];
    return Real().read(fd, buffer, size < 4 ? size : 4);
  }
  if (Act(kRead, fd, nullptr)) return -1;
  return Real().read(fd, buffer, size);
}
DIR* Fdopendir(int fd) {
  if (Act(kFdopendir, fd, nullptr)) return nullptr;
  return Real().fdopendir(fd);
}
struct dirent* Readdir(DIR* dir) {
  if (Act(kReaddir, dirfd(dir), nullptr)) return nullptr;
  return Real().readdir(dir);
}
int Closedir(DIR* dir) {
  int result = Real().closedir(dir);
  if (Act(kClosedir, -1, nullptr)) return -1;
  return result;
}
// Room for one directory record of a name up to 12 bytes long (19 bytes
// before the name, its end, a multiple of 8): every name of the fixture.
const size_t kOneRecord = 32;

ssize_t Getdents(int fd, void* buffer, size_t size) {
  bool planned = plan.kind == kGetdents && calls[kGetdents] + 1 == plan.nth;
  if (planned && plan.action == kShortRead) {
    // From here on the names come one block of a single record at a time.
    ++calls[kGetdents];
    plan.nth = calls[kGetdents] + 1;
    return Real().getdents(fd, buffer, size < kOneRecord ? size : kOneRecord);
  }
  if (Act(kGetdents, fd, nullptr)) return -1;
  ssize_t got = Real().getdents(fd, buffer, size);
  for (ssize_t at = 0; plan.untyped && at < got;) {
    struct dirent64* entry = reinterpret_cast<struct dirent64*>(static_cast<char*>(buffer) + at);
    entry->d_type = DT_UNKNOWN;
    at += entry->d_reclen;
  }
  return got;
}

void InstallFaults() {
  zorvSystemCalls.openat = Openat;
  zorvSystemCalls.close = Close;
  zorvSystemCalls.dupfd = Dupfd;
  zorvSystemCalls.fstat = Fstat;
  zorvSystemCalls.fstatat = Fstatat;
  zorvSystemCalls.statx = Statx;
  zorvSystemCalls.name_to_handle_at = NameToHandle;
  zorvSystemCalls.unlinkat = Unlinkat;
  zorvSystemCalls.read = Read;
  zorvSystemCalls.fdopendir = Fdopendir;
  zorvSystemCalls.readdir = Readdir;
  zorvSystemCalls.closedir = Closedir;
  zorvSystemCalls.getdents = Getdents;
  zorvSystemCalls.thread_create = ThreadCreate;
  zorvSystemCalls.thread_usage = ThreadUsage;
}

void WriteFile(const std::string& path, mode_t mode = 0644) {
  FILE* file = fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr) << path;
  fputs("x", file);
  fclose(file);
  chmod(path.c_str(), mode);
}

// Returns the names left in `dir`.
std::vector<std::string> NamesIn(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  while (struct dirent* e = d != nullptr ? readdir(d) : nullptr) {
    if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
  }
  if (d != nullptr) closedir(d);
  return names;
}

// Returns every name below `dir` with its kind and content, for comparing.
std::map<std::string, std::string> Snapshot(const std::string& dir) {
  std::map<std::string, std::string> seen;
  std::vector<std::string> pending{""};
  while (!pending.empty()) {
    std::string rel = pending.back();
    pending.pop_back();
    DIR* d = opendir((dir + "/" + rel).c_str());
    if (d == nullptr) continue;
    while (struct dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      std::string path = rel.empty() ? name : rel + "/" + name;
      struct stat st;
      lstat((dir + "/" + path).c_str(), &st);
      if (S_ISDIR(st.st_mode)) {
        seen[path] = "dir";
        pending.push_back(path);
      } else {
        FILE* f = fopen((dir + "/" + path).c_str(), "r");
        std::string content = "file:";
        int c;
        while (f != nullptr && (c = fgetc(f)) != EOF) content += static_cast<char>(c);
        if (f != nullptr) fclose(f);
        seen[path] = content;
      }
    }
    closedir(d);
  }
  return seen;
}

// Returns the number of descriptors the process has open.
int OpenDescriptors() {
  DIR* d = opendir("/proc/self/fd");
  if (d == nullptr) return -1;
  int count = 0;
  while (struct dirent* e = readdir(d)) {
    if (e->d_name[0] != '.') ++count;
  }
  closedir(d);
  return count - 1;  // this listing's own
}

struct Outcome {
  bool exited = false;  // false: it died of a signal
  int status = -1;
  int descriptors = -1;
  int calls[kKinds] = {};
  int unlinksOffMainThread = 0;
  std::string err;
  bool treeGone = false;
  bool outsideIntact = false;
  int unlinksBeforeTwin = -1;              // -1: no twin was made
  bool coveredOutOfReach = false;          // kMountOver: see coveredOutOfReach above
  bool coveredKept = false;                // C:\P\B's covered file is there afterwards
  int coveredUsedLater = 0;                // calls through the covered directory since
  std::string twin;                        // what C:\T holds afterwards
  bool swapped = false;                    // the plan's swap came
  bool heldAwayClosed = false;             // and zorv then held no descriptor of plan.heldAway
  bool replacementIntact = false;          // what the swap put in place is as it was made
  std::vector<std::string> leftInSwapped;  // what stays of the directory swapped away
};

// Gives the calling process mounts of its own, which go with it. Returns
// "" or why it cannot: a chroot's "/" is no mount point to make private,
// and a container may refuse a mount namespace.
std::string EnterPrivateMounts() {
  if (unshare(CLONE_NEWNS) != 0) return std::string("no mount namespace: ") + strerror(errno);
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return std::string("\"/\" cannot be made private (no mount point?): ") + strerror(errno);
  return "";
}

// Returns "" when a process here can mount a tmpfs in mounts of its own,
// else why not, found by trying it in a child.
std::string MountProblem() {
  char folder[] = "/tmp/zorv-mount-probe-XXXXXX";
  if (mkdtemp(folder) == nullptr) return std::string("no scratch folder: ") + strerror(errno);
  int report[2];
  if (pipe(report) != 0) return std::string("no pipe: ") + strerror(errno);
  pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    std::string problem = EnterPrivateMounts();
    if (problem.empty() && mount("zorv-probe", folder, "tmpfs", 0, nullptr) != 0)
      problem = std::string("cannot mount a tmpfs: ") + strerror(errno);
    if (!problem.empty() && write(report[1], problem.data(), problem.size()) < 0) _exit(1);
    _exit(0);
  }
  close(report[1]);
  std::string problem;
  char buffer[256];
  ssize_t got;
  while ((got = read(report[0], buffer, sizeof buffer)) > 0) problem.append(buffer, got);
  close(report[0]);
  int wait = 0;
  if (child < 0 || waitpid(child, &wait, 0) != child || !WIFEXITED(wait) ||
      WEXITSTATUS(wait) != 0) {
    if (problem.empty()) problem = "the mount probe did not finish";
  }
  rmdir(folder);
  return problem;
}

class HostLayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zorv-layer-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    base = pattern;
  }
  void TearDown() override {
    chmod((base + "/run").c_str(), 0755);
    nftw(base.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
  }

  // Builds a fresh tree in base/run, with `manyFiles` in C:\T\MANY and,
  // `alsoMore`, in C:\T\MORE.
  void BuildTree(int manyFiles, bool alsoMore, int chainLevels = 0) {
    std::string root = base + "/run";
    nftw(root.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    for (const char* dir : {"", "/c", "/c/t", "/c/t/sub", "/c/t/sub/deep", "/c/p", "/c/p/a",
                            "/c/p/a/sub", "/c/p/b", "/outside", "/outside/dir"}) {
      ASSERT_EQ(mkdir((root + dir).c_str(), 0755), 0) << dir;
    }
    WriteFile(root + "/c/p/keep.txt");
    WriteFile(root + "/c/p/a/f.txt");
    WriteFile(root + "/c/p/a/sub/g.txt", 0444);
    WriteFile(root + "/c/p/b/h.txt");
    WriteFile(root + "/c/keep.txt");
    WriteFile(root + "/c/t/a.txt");
    WriteFile(root + "/c/t/ro.txt", 0444);
    WriteFile(root + "/c/t/sub/b.txt");
    WriteFile(root + "/c/t/sub/deep/c.txt");
    WriteFile(root + "/outside/x.txt", 0444);
    WriteFile(root + "/outside/dir/y.txt");
    if (manyFiles > 0) {
      ASSERT_EQ(mkdir((root + "/c/t/many").c_str(), 0755), 0);
    }
    for (int i = 0; i < manyFiles; ++i) WriteFile(root + "/c/t/many/f" + std::to_string(i));
    if (alsoMore) {
      ASSERT_EQ(mkdir((root + "/c/t/more").c_str(), 0755), 0);
      for (int i = 0; i < manyFiles; ++i) WriteFile(root + "/c/t/more/g" + std::to_string(i));
    }
    std::string level = root + "/c/t";
    for (int i = 1; i <= chainLevels; ++i) {
      level += "/a" + std::to_string(i);
      ASSERT_EQ(mkdir(level.c_str(), 0755), 0) << level;
      WriteFile(level + "/f");
    }
  }

  // Runs `zorv /m c:/t` (or, for siblings, `zorv /m c:/p/a c:/p/b`) with
  // `p` in a child on a fresh tree.
  Outcome Run(const Plan& p) {
    BuildTree(p.manyFiles, p.alsoMore, p.chainLevels);
    std::string root = base + "/run";
    std::map<std::string, std::string> outside = Snapshot(root + "/outside");
    std::string errPath = base + "/err.txt";
    int report[2];
    EXPECT_EQ(pipe(report), 0);
    pid_t child = fork();
    if (child == 0) {
      close(report[0]);
      int null = open("/dev/null", O_RDWR);
      int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(null, 0);
      dup2(null, 1);
      dup2(err, 2);
      close(null);
      close(err);
      if (chdir((root + "/c").c_str()) != 0) _exit(99);
      setenv("LC_ALL", "C.UTF-8", 1);
      for (char letter = 'A'; letter <= 'Z'; ++letter) {
        unsetenv((std::string("ZORV_DRIVE_") + letter).c_str());
      }
      treeRoot = root;
      plan = p;
      if (p.fileLimit > 0) {
        struct rlimit limit = {static_cast<rlim_t>(p.fileLimit), static_cast<rlim_t>(p.fileLimit)};
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(97);
      }
      // The CPUs zorv is told of; one means it deletes at once.
      zorvSystemCalls.cpus_allowed = [] { return plan.deleteAtOnce ? 1L : plan.cpus; };
      // The mount is the run's own, and goes with it.
      if (p.action == kMountOver || p.swap == Plan::kMountOn) {
        std::string problem = EnterPrivateMounts();
        if (!problem.empty()) {
          fprintf(stderr, "%s\n", problem.c_str());
          _exit(96);
        }
      }
      InstallFaults();
      char arg0[] = "zorv";
      char arg1[] = "/m";
      char arg2[] = "c:/t";
      char first[] = "c:/p/a";
      char second[] = "c:/P/B";
      char* argv[] = {arg0, arg1, arg2, nullptr};
      char* siblings[] = {arg0, arg1, first, second, nullptr};
      int status = p.siblings ? ZorvMain(4, siblings) : ZorvMain(3, argv);
      fflush(nullptr);
      zorvSystemCalls = kRealSystemCalls;
      replacementIntact = swapped && Snapshot(root + "/" + p.swapDir) == replacement;
      // Unmounted, the covered directory shows what reached it.
      struct stat st;
      int coveredKept = umount2((root + "/" + p.mountOver).c_str(), MNT_DETACH) == 0 &&
                        lstat((root + "/c/p/b/h.txt").c_str(), &st) == 0;
      if (p.swap == Plan::kMountOn) umount2((root + "/" + p.swapDir).c_str(), MNT_DETACH);
      int result[10 + kKinds] = {status,
                                 OpenDescriptors() - 1,  // less the report pipe
                                 unlinksBeforeTwin,
                                 unlinksOffMainThread,
                                 coveredOutOfReach,
                                 coveredKept,
                                 coveredUsedLater,
                                 swapped,
                                 heldAwayClosed,
                                 replacementIntact};
      for (int kind = 0; kind < kKinds; ++kind) result[10 + kind] = calls[kind];
      if (write(report[1], result, sizeof result) != static_cast<ssize_t>(sizeof result)) _exit(98);
      _exit(0);
    }
    close(report[1]);
    Outcome outcome;
    int result[10 + kKinds];
    ssize_t got = read(report[0], result, sizeof result);
    close(report[0]);
    int wait;
    waitpid(child, &wait, 0);
    outcome.exited =
        WIFEXITED(wait) && WEXITSTATUS(wait) == 0 && got == static_cast<ssize_t>(sizeof result);
    if (outcome.exited) {
      outcome.status = result[0];
      outcome.descriptors = result[1];
      outcome.unlinksBeforeTwin = result[2];
      outcome.unlinksOffMainThread = result[3];
      outcome.coveredOutOfReach = result[4] != 0;
      outcome.coveredKept = result[5] != 0;
      outcome.coveredUsedLater = result[6];
      outcome.swapped = result[7] != 0;
      outcome.heldAwayClosed = result[8] != 0;
      outcome.replacementIntact = result[9] != 0;
      memcpy(outcome.calls, result + 10, sizeof outcome.calls);
    }
    if (p.swap == Plan::kMountOn) {
      outcome.leftInSwapped = NamesIn(root + "/" + p.swapDir);
    } else if (p.swap != Plan::kNoSwap) {
      outcome.leftInSwapped = NamesIn(root + "/" + p.movedTo);
    }
    FILE* err = fopen(errPath.c_str(), "r");
    int c;
    while (err != nullptr && (c = fgetc(err)) != EOF) outcome.err += static_cast<char>(c);
    if (err != nullptr) fclose(err);
    struct stat st;
    outcome.treeGone = lstat((root + "/c/t").c_str(), &st) != 0;
    FILE* twin = fopen((root + "/c/T/keep").c_str(), "r");
    while (twin != nullptr && (c = fgetc(twin)) != EOF) outcome.twin += static_cast<char>(c);
    if (twin != nullptr) fclose(twin);
    outcome.outsideIntact =
        Snapshot(root + "/outside") == outside && lstat((root + "/c/keep.txt").c_str(), &st) == 0;
    if (p.siblings) {
      // C:\t is named by nobody then; C:\p stays with its file.
      outcome.treeGone =
          lstat((root + "/c/p/a").c_str(), &st) != 0 && lstat((root + "/c/p/b").c_str(), &st) != 0;
      // C:\P's file stays, wherever C:\P was moved.
      bool moved = p.action == kSwapForLink && lstat((root + "/moved").c_str(), &st) == 0;
      std::string keep = root + (moved ? "/moved" : "/c/p") + "/keep.txt";
      outcome.outsideIntact = outcome.outsideIntact &&
                              lstat((root + "/c/t/sub/deep/c.txt").c_str(), &st) == 0 &&
                              lstat(keep.c_str(), &st) == 0;
    }
    return outcome;
  }

  // Checks what every run must hold, whatever its fault.
  void ExpectSound(const Outcome& o, const Outcome& clean) {
    ASSERT_TRUE(o.exited) << o.err;
    EXPECT_TRUE(o.outsideIntact);
    if (o.status == 0) {
      EXPECT_TRUE(o.treeGone) << "status 0 with the tree left";
    } else {
      EXPECT_EQ(o.status, 1);
      EXPECT_FALSE(o.err.empty()) << "status 1 without a word";
    }
    EXPECT_LE(o.descriptors, clean.descriptors) << "a descriptor was not given back";
  }

  // ExpectSound, and the run ended as a clean one does: status 0, the tree
  // gone.
  void ExpectAllGone(const Outcome& o, const Outcome& clean) {
    ExpectSound(o, clean);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(o.treeGone);
  }

  // Runs `plan` once for every call of every kind that `clean` (the same
  // plan without a fault) made, that call failing with each of `errors`,
  // and checks each run. Returns the number of runs.
  int FailEachCall(const Plan& plan, const Outcome& clean, std::initializer_list<int> errors) {
    int runs = 0;
    for (int kind = 0; kind < kKinds; ++kind) {
      for (int nth = 1; nth <= clean.calls[kind]; ++nth) {
        for (int error : errors) {
          SCOPED_TRACE(std::string(kKindNames[kind]) + " #" + std::to_string(nth) + " " +
                       strerror(error));
          Plan p = plan;
          p.kind = static_cast<Kind>(kind);
          p.nth = nth;
          p.action = kFail;
          p.error = error;
          Outcome o = Run(p);
          ExpectSound(o, clean);
          // An interrupted call is made again: nothing changes.
          if (error == EINTR) {
            EXPECT_EQ(o.status, 0) << o.err;
            EXPECT_TRUE(o.treeGone);
          }
          ++runs;
        }
      }
    }
    return runs;
  }

  // Runs `base` once for each way another process takes `base.swapDir`
  // away (renamed out of the tree or inside it, with a link to outside or a
  // directory of the same names put in its place, or a mount of the same
  // names over it) and checks that the directory zorv held was emptied
  // wherever it went and that what took its name stays as it was made.
  // `onThreads`: its unlinks were a thread's.
  void ExpectWhatTookItsNameStays(const Plan& base, bool onThreads) {
    Outcome clean = Run(Plan{});
    ASSERT_EQ(clean.status, 0) << clean.err;
    std::string mountProblem = MountProblem();
    struct Case {
      const char* name;
      Plan::Swap swap;
      const char* movedTo;
      int status;  // 1: what took its name stays, and C:\T with it
    };
    const Case cases[] = {
        {"moved out of the tree", Plan::kMove, "moved", 0},
        {"renamed inside the tree", Plan::kMove, "c/t/renamed", 1},
        {"replaced by a link to outside", Plan::kLinkOut, "moved", 1},
        {"replaced by a directory of the same names", Plan::kImpostor, "moved", 1},
        {"covered by a mount of the same names", Plan::kMountOn, "", 1},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      if (c.swap == Plan::kMountOn && !mountProblem.empty()) {
        std::cout << "[ SKIPPED ] the mount case: " << mountProblem << "\n";
        continue;
      }
      Plan p = base;
      p.swap = c.swap;
      p.movedTo = c.movedTo;
      Outcome o = Run(p);
      ASSERT_TRUE(o.exited) << o.err;
      ASSERT_TRUE(o.swapped);
      if (onThreads) {
        EXPECT_GT(o.unlinksOffMainThread, 0);
      }
      EXPECT_TRUE(o.outsideIntact);
      EXPECT_LE(o.descriptors, clean.descriptors);
      EXPECT_EQ(o.status, c.status) << o.err;
      EXPECT_EQ(o.leftInSwapped, std::vector<std::string>{}) << o.err;
      if (c.swap != Plan::kMove) {
        EXPECT_TRUE(o.replacementIntact);
      }
    }
  }

  std::string base;
};

// Every call of every kind that a clean run makes, one at a time.
TEST_F(HostLayerTest, EveryCallFailsInTurn) {
  Outcome clean = Run(Plan{});
  ASSERT_TRUE(clean.exited);
  ASSERT_EQ(clean.status, 0) << clean.err;
  ASSERT_TRUE(clean.treeGone);
  ASSERT_GT(clean.calls[kUnlinkat], 0);
  EXPECT_GT(FailEachCall(Plan{}, clean, {EMFILE, ENOMEM, EIO, EINTR}), 100);
}

// Two listed directories in one parent, the second found through what the
// first one's lookups kept: every call fails in turn there too.
TEST_F(HostLayerTest, EveryCallFailsInTurnForSiblings) {
  Plan siblings;
  siblings.siblings = true;
  Outcome clean = Run(siblings);
  ASSERT_TRUE(clean.exited);
  ASSERT_EQ(clean.status, 0) << clean.err;
  ASSERT_TRUE(clean.treeGone);
  FailEachCall(siblings, clean, {EMFILE, EIO, EINTR});
}

// A directory's names may come in many blocks: read one record at a time,
// every name is still found, so every file and directory goes.
TEST_F(HostLayerTest, NamesReadOneRecordAtATimeAreAllFound) {
  for (bool siblings : {false, true}) {
    SCOPED_TRACE(siblings ? "siblings" : "one tree");
    Plan p;
    p.siblings = siblings;
    p.manyFiles = 40;
    Outcome clean = Run(p);
    ASSERT_EQ(clean.status, 0) << clean.err;
    p.kind = kGetdents;
    p.nth = 1;
    p.action = kShortRead;
    Outcome o = Run(p);
    ExpectAllGone(o, clean);
    // More blocks than there are names in MANY alone: none came two at once.
    EXPECT_GT(o.calls[kGetdents], siblings ? 4 : 40);
  }
}

// Under /m a listing's types are all the walk needs of its entries; where
// the listing tells none, each entry is looked at, and nothing else changes.
TEST_F(HostLayerTest, EntriesAreLookedAtOnlyWhereTheListingHasNoType) {
  Plan p;
  p.manyFiles = 40;
  Outcome typed = Run(p);
  ASSERT_EQ(typed.status, 0) << typed.err;
  p.untyped = true;
  Outcome untyped = Run(p);
  ExpectAllGone(untyped, typed);
  EXPECT_LT(typed.calls[kFstatat], 10);
  // MANY's files and the rest of the tree's entries, one look each at least.
  EXPECT_GE(untyped.calls[kFstatat], typed.calls[kFstatat] + 40 + 6);
}

// Another process deletes the entry a call is about to look at: gone is
// gone, so the run still ends with everything gone and status 0. Where the
// listings tell no type, the search's own looks meet the gone entries too.
TEST_F(HostLayerTest, EntriesDeletedUnderTheWalkAreGone) {
  for (bool untyped : {false, true}) {
    Plan plan;
    plan.untyped = untyped;
    Outcome clean = Run(plan);
    ASSERT_EQ(clean.status, 0);
    for (Kind kind : {kOpenat, kFstatat, kUnlinkat}) {
      for (int nth = 1; nth <= clean.calls[kind]; ++nth) {
        SCOPED_TRACE(std::string(untyped ? "untyped " : "") + kKindNames[kind] + " #" +
                     std::to_string(nth));
        Plan p = plan;
        p.kind = kind;
        p.nth = nth;
        p.action = kVanish;
        Outcome o = Run(p);
        ExpectSound(o, clean);
      }
    }
  }
}

// A directory of the tree swapped for a link to outside it, between any
// two calls: the link is never followed.
TEST_F(HostLayerTest, ADirectorySwappedForALinkLeadsNowhere) {
  Outcome clean = Run(Plan{});
  ASSERT_EQ(clean.status, 0);
  for (int kind = 0; kind < kKinds; ++kind) {
    for (int nth = 1; nth <= clean.calls[kind]; ++nth) {
      SCOPED_TRACE(std::string(kKindNames[kind]) + " #" + std::to_string(nth));
      Plan p;
      p.kind = static_cast<Kind>(kind);
      p.nth = nth;
      p.action = kSwapForLink;
      Outcome o = Run(p);
      ASSERT_TRUE(o.exited) << o.err;
      EXPECT_TRUE(o.outsideIntact);
      EXPECT_LE(o.descriptors, clean.descriptors);
    }
  }
}

// Another process takes C:\T\SUB away between the search that returned
// B.TXT and its deletion: renamed inside the tree or out of it, with a
// link to outside or a directory of the same names put in its place, or
// covered by a mount that holds the same names. The walk goes on in the
// directory it holds open, as rm -rf does: that one is emptied wherever it
// went, and nothing is looked up again by its names, so whatever took its
// place stays as it was made, and nothing outside changes.
TEST_F(HostLayerTest, ADirectoryTakenAwayUnderTheWalkIsEmptiedWhereItWent) {
  Plan p;
  p.swapDir = "c/t/sub";
  p.swapBefore = "b.txt";
  ExpectWhatTookItsNameStays(p, false);
}

// A chain of sixteen levels under a descriptor limit that leaves the
// searches eight: the shallow levels give their descriptors back.
Plan TightChain() {
  Plan tight;
  tight.chainLevels = 16;
  tight.fileLimit = 40;
  return tight;
}

// Under a descriptor limit that leaves the searches eight, a chain of
// sixteen levels gives the shallow levels' descriptors back. Another
// process swaps A3, the parent of A4, while A4 holds none. A4 is reopened
// through its child's "..", which leads to it wherever it went, and the
// walk empties it there; where that way is gone too (A5 moved out of the
// tree first), A4 is reopened by its names from the nearest level that
// holds a descriptor, finds what took A3's place, which is not the
// directory it listed, and takes nothing of it.
TEST_F(HostLayerTest, ALevelReopenedAfterItsParentWasSwappedTakesNothingElse) {
  Plan tight = TightChain();
  Outcome clean = Run(tight);
  ASSERT_EQ(clean.status, 0) << clean.err;
  ASSERT_TRUE(clean.treeGone);
  struct Case {
    const char* name;
    Plan::Swap swap;
    const char* alsoMove;
    bool emptied;  // the swapped A3 is emptied where it went
  };
  const Case cases[] = {
      {"A3 swapped for a directory of the same names", Plan::kImpostor, "", true},
      {"A3 replaced by a link to outside", Plan::kLinkOut, "", true},
      {"A3 swapped, A5 moved out", Plan::kImpostor, "c/t/a1/a2/a3/a4/a5", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Plan p = tight;
    p.swap = c.swap;
    p.swapDir = "c/t/a1/a2/a3";
    p.swapBefore = "a14";
    p.alsoMove = c.alsoMove;
    p.heldAway = "c/t/a1/a2/a3/a4";
    Outcome o = Run(p);
    ASSERT_TRUE(o.exited) << o.err;
    ASSERT_TRUE(o.swapped);
    EXPECT_TRUE(o.heldAwayClosed) << "A4 still had its descriptor";
    EXPECT_TRUE(o.outsideIntact);
    EXPECT_TRUE(o.replacementIntact);
    EXPECT_LE(o.descriptors, clean.descriptors);
    // What took A3's name stays, and the levels above it with it.
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_FALSE(o.err.empty());
    if (c.emptied) {
      EXPECT_EQ(o.leftInSwapped, std::vector<std::string>{}) << o.err;
    }
  }
}

// The same chain under the same limit, every call failing in turn: where
// levels give their descriptors back and reopen them, through ".." and by
// their names.
TEST_F(HostLayerTest, EveryCallFailsInTurnWhereLevelsAreReopened) {
  Plan tight = TightChain();
  Outcome clean = Run(tight);
  ASSERT_EQ(clean.status, 0) << clean.err;
  ASSERT_TRUE(clean.treeGone);
  EXPECT_GT(FailEachCall(tight, clean, {EMFILE, EIO}), 100);
}

// C:\P, the parent of both listed directories, swapped for a link to
// outside between any two calls: the directories zorv keeps open on the
// way to a typed path are checked by name before they serve again, and
// none ever leads through the link.
TEST_F(HostLayerTest, AParentSwappedForALinkLeadsNowhere) {
  Plan siblings;
  siblings.siblings = true;
  siblings.swapped = "c/p";
  Outcome clean = Run(siblings);
  ASSERT_EQ(clean.status, 0) << clean.err;
  int stopped = 0;
  for (int kind = 0; kind < kKinds; ++kind) {
    for (int nth = 1; nth <= clean.calls[kind]; ++nth) {
      SCOPED_TRACE(std::string(kKindNames[kind]) + " #" + std::to_string(nth));
      Plan p = siblings;
      p.kind = static_cast<Kind>(kind);
      p.nth = nth;
      p.action = kSwapForLink;
      Outcome o = Run(p);
      ASSERT_TRUE(o.exited) << o.err;
      EXPECT_TRUE(o.outsideIntact);
      EXPECT_LE(o.descriptors, clean.descriptors);
      if (o.status != 0) ++stopped;
    }
  }
  // Most swaps come before C:\P\B is reached: the link stops it.
  EXPECT_GT(stopped, 10);
}

// Another process makes C:\T, the case twin of the named C:\t, between
// any two calls. The name is spelt as the tree's own entry is, so it goes
// on naming that entry alone: the tree goes whole, however late the twin
// came, and the twin is never touched.
TEST_F(HostLayerTest, ATwinMadeMeanwhileLeavesTheExactNameItsOwn) {
  Outcome clean = Run(Plan{});
  ASSERT_EQ(clean.status, 0);
  for (int kind = 0; kind < kKinds; ++kind) {
    for (int nth = 1; nth <= clean.calls[kind]; ++nth) {
      SCOPED_TRACE(std::string(kKindNames[kind]) + " #" + std::to_string(nth));
      Plan p;
      p.kind = static_cast<Kind>(kind);
      p.nth = nth;
      p.action = kMakeTwin;
      Outcome o = Run(p);
      ASSERT_TRUE(o.exited) << o.err;
      EXPECT_TRUE(o.outsideIntact);
      ASSERT_GE(o.unlinksBeforeTwin, 0);
      EXPECT_EQ(o.twin, "twin");
      EXPECT_EQ(o.status, 0) << o.err;
      EXPECT_TRUE(o.treeGone);
    }
  }
}

// Another process mounts a tmpfs over C:\P, the parent of both listed
// directories, or over C:\P\B, between any two calls. From the next lookup
// on, the names lead into the mount: nothing goes through the covered C:\P,
// and what the mount covers of C:\P\B and zorv holds no descriptor of is
// never reached.
TEST_F(HostLayerTest, AMountMadeMeanwhileCoversWhatWasThere) {
  std::string problem = MountProblem();
  if (!problem.empty()) GTEST_SKIP() << problem;
  Plan siblings;
  siblings.siblings = true;
  Outcome clean = Run(siblings);
  ASSERT_EQ(clean.status, 0) << clean.err;
  for (const char* over : {"c/p", "c/p/b"}) {
    int outOfReach = 0;
    for (int kind = 0; kind < kKinds; ++kind) {
      for (int nth = 1; nth <= clean.calls[kind]; ++nth) {
        SCOPED_TRACE(std::string(over) + " at " + kKindNames[kind] + " #" + std::to_string(nth));
        Plan p = siblings;
        p.kind = static_cast<Kind>(kind);
        p.nth = nth;
        p.action = kMountOver;
        p.mountOver = over;
        Outcome o = Run(p);
        ASSERT_TRUE(o.exited) << o.err;
        EXPECT_TRUE(o.outsideIntact);
        EXPECT_LE(o.descriptors, clean.descriptors);
        if (strcmp(over, "c/p") == 0) {
          EXPECT_EQ(o.coveredUsedLater, 0) << o.err;
        }
        if (strcmp(over, "c/p/b") == 0 && o.coveredOutOfReach) {
          EXPECT_TRUE(o.coveredKept) << o.err;
          ++outOfReach;
        }
      }
    }
    // Most calls come before C:\P\B is opened.
    if (strcmp(over, "c/p/b") == 0) {
      EXPECT_GT(outOfReach, 10);
    }
  }
}

// Without statx and name_to_handle_at, mount IDs come from fdinfo: a short
// read there, or any failure, means no subdirectory is entered, said once.
TEST_F(HostLayerTest, MountsTakenFromFdinfo) {
  Plan refused;
  refused.refuseMounts = true;
  Outcome clean = Run(refused);
  ASSERT_EQ(clean.status, 0) << clean.err;
  ASSERT_GT(clean.calls[kRead], 0);
  for (int nth = 1; nth <= clean.calls[kRead]; ++nth) {
    for (Action action : {kShortRead, kFail}) {
      SCOPED_TRACE("read #" + std::to_string(nth) + (action == kFail ? " EIO" : " short"));
      Plan p = refused;
      p.kind = kRead;
      p.nth = nth;
      p.action = action;
      p.error = EIO;
      Outcome o = Run(p);
      ExpectSound(o, clean);
      EXPECT_EQ(o.status, 1);
      const std::string kUnknown = "マウントポイントを見分けられない";
      size_t first = o.err.find(kUnknown);
      EXPECT_NE(first, std::string::npos) << o.err;
      EXPECT_EQ(o.err.find(kUnknown, first + 1), std::string::npos) << o.err;
    }
  }
}

// Enough files in one directory to fill batches for the unlink threads.
const int kManyFiles = 150;

// Returns the number of lines of `text`.
size_t Lines(const std::string& text) {
  size_t count = 0;
  for (char c : text) count += c == '\n';
  return count;
}

// No thread can be made, and every file fails: the walk unlinks every
// batch itself and says each failure once.
TEST_F(HostLayerTest, BatchesKeptForTheWalkAreCollectedOnceWhenEveryOneFails) {
  Outcome clean = Run(Plan{});
  ASSERT_EQ(clean.status, 0) << clean.err;
  Plan p;
  p.cpus = 2;
  p.manyFiles = 1500;
  p.kind = kThreadCreate;
  p.nth = 1;
  p.action = kFail;
  p.error = EIO;
  p.failEveryFile = true;
  Outcome o = Run(p);
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_EQ(o.calls[kThreadCreate], 1);
  // Every file of MANY is said once, with the system's reason.
  std::set<std::string> said;
  size_t start = 0;
  for (size_t end; (end = o.err.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string line = o.err.substr(start, end - start);
    if (line.find(strerror(EIO)) == std::string::npos) continue;
    EXPECT_TRUE(said.insert(line).second) << line;
  }
  size_t many = 0;
  for (const std::string& line : said) many += line.rfind("zorv: c:/t/many/", 0) == 0;
  EXPECT_EQ(many, 1500u) << o.err.substr(0, 400);
  ExpectSound(o, clean);
}

TEST_F(HostLayerTest, ManyFilesGoThroughTheThreads) {
  Outcome clean = Run(Plan{});
  ASSERT_EQ(clean.status, 0);
  Plan p;
  p.manyFiles = kManyFiles;
  p.awaitThreads = true;
  Outcome o = Run(p);
  ExpectSound(o, clean);
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.calls[kUnlinkat], clean.calls[kUnlinkat] + kManyFiles + 1);
  EXPECT_GT(o.calls[kThreadCreate], 0);
  EXPECT_GT(o.unlinksOffMainThread, 0);
}

// A directory of fewer than 16 files is unlinked at once, with no batch and
// no thread, as a tree of small directories always was; one of 16 goes to
// the threads from its first file.
TEST_F(HostLayerTest, OnlyADirectoryOfSixteenFilesGoesToTheThreads) {
  Outcome clean = Run(Plan{});
  for (int files : {1, 15, 16}) {
    SCOPED_TRACE(std::to_string(files) + " files");
    Plan p;
    p.manyFiles = files;
    p.awaitThreads = true;
    Outcome o = Run(p);
    ExpectAllGone(o, clean);
    bool handedOn = files >= 16;
    EXPECT_EQ(o.calls[kDupfd] > clean.calls[kDupfd], handedOn);
    EXPECT_EQ(o.calls[kThreadCreate] > 0, handedOn);
    EXPECT_EQ(o.unlinksOffMainThread > 0, handedOn);
  }
}

// Threads that cannot be made: what is gathered is unlinked by the walk's
// own thread, the rest at once; nothing is lost and nothing stays.
TEST_F(HostLayerTest, ThreadsThatCannotStartLeaveTheWalkToDelete) {
  Outcome clean = Run(Plan{});
  Plan many;
  many.manyFiles = kManyFiles;
  many.awaitThreads = true;
  Outcome threaded = Run(many);
  ASSERT_GT(threaded.calls[kThreadCreate], 0);
  for (int nth = 1; nth <= threaded.calls[kThreadCreate]; ++nth) {
    for (int error : {EAGAIN, EPERM}) {
      SCOPED_TRACE("thread #" + std::to_string(nth) + " " + strerror(error));
      Plan p = many;
      p.kind = kThreadCreate;
      p.nth = nth;
      p.action = kFail;
      p.error = error;
      Outcome o = Run(p);
      ExpectAllGone(o, clean);
      // Those made before keep working.
      EXPECT_EQ(o.unlinksOffMainThread > 0, nth > 1);
    }
  }
}

// One unlink of a batch fails: that file alone stays, said once with the
// system's reason; the directories that then stay are not said again.
TEST_F(HostLayerTest, AnUnlinkFailingInABatchIsSaidOnce) {
  Outcome clean = Run(Plan{});
  for (const char* name : {"f0", "f70", "f149"}) {
    for (int error : {EIO, EACCES, EPERM}) {
      SCOPED_TRACE(std::string(name) + " " + strerror(error));
      Plan p;
      p.manyFiles = kManyFiles;
      p.failName = name;
      p.error = error;
      Outcome o = Run(p);
      ExpectSound(o, clean);
      EXPECT_EQ(o.status, 1);
      EXPECT_EQ(Lines(o.err), 1u) << o.err;
      // Shown with the separator c:/t was typed with, the walk's joins too.
      EXPECT_EQ(o.err.find(std::string("zorv: c:/t/many/") + name + ": "), 0u) << o.err;
      EXPECT_NE(o.err.find(strerror(error)), std::string::npos) << o.err;
      EXPECT_EQ(NamesIn(base + "/run/c/t"), std::vector<std::string>{"many"});
      EXPECT_EQ(NamesIn(base + "/run/c/t/many"), std::vector<std::string>{name});
    }
  }
}

// Where unlinks sleep every file goes in small batches, a small
// directory's too, whether a thread or the walk unlinks it: one that fails
// stays alone all the same, said once.
TEST_F(HostLayerTest, AnUnlinkFailingWhereUnlinksSleepIsSaidOnce) {
  Outcome clean = Run(Plan{});
  struct Case {
    const char* name;
    const char* holder;  // below C:\T
  };
  const Case cases[] = {
      {"f0", "many"}, {"g0", "more"}, {"g77", "more"}, {"g149", "more"}, {"b.txt", "sub"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Plan p;
    p.manyFiles = kManyFiles;
    p.alsoMore = true;
    p.usage = Plan::kSleepsInEveryCall;
    p.awaitThreads = true;
    // The threads hold their batches of the second big directory until the
    // walk has begun all three (64 names each), so that the walk hands the
    // whole of it on while the threads still hold what they took.
    p.holdUntilThreads = 99;
    p.holdUntilBatches = 3;
    p.failName = c.name;
    p.error = EIO;
    Outcome o = Run(p);
    ExpectSound(o, clean);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(Lines(o.err), 1u) << o.err;
    EXPECT_EQ(o.err.find(std::string("zorv: c:/t/") + c.holder + "/" + c.name + ": "), 0u) << o.err;
    EXPECT_NE(o.err.find(strerror(EIO)), std::string::npos) << o.err;
    EXPECT_EQ(NamesIn(base + "/run/c/t"), std::vector<std::string>{c.holder});
    EXPECT_EQ(NamesIn(base + "/run/c/t/" + c.holder), std::vector<std::string>{c.name});
  }
}

// Under a tight descriptor limit the searches keep every descriptor: no
// batch is gathered, no thread made, every file deleted at once.
TEST_F(HostLayerTest, ATightDescriptorLimitMeansDeletingAtOnce) {
  Outcome clean = Run(Plan{});
  Plan many;
  many.manyFiles = kManyFiles;
  many.deleteAtOnce = true;
  Outcome atOnce = Run(many);
  ASSERT_EQ(atOnce.status, 0) << atOnce.err;
  for (int limit : {40, 190}) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    Plan p = many;
    p.deleteAtOnce = false;
    p.fileLimit = limit;
    Outcome o = Run(p);
    ExpectAllGone(o, clean);
    EXPECT_EQ(o.calls[kThreadCreate], 0);
    EXPECT_EQ(o.unlinksOffMainThread, 0);
    // Not one duplicate for a batch.
    EXPECT_EQ(o.calls[kDupfd], atOnce.calls[kDupfd]);
  }
  // Room enough, and the batches take their duplicates.
  {
    Plan roomy = many;
    roomy.deleteAtOnce = false;
    roomy.fileLimit = 400;
    Outcome o = Run(roomy);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_GT(o.calls[kDupfd], atOnce.calls[kDupfd]);
  }
}

// Another process removes the directory while its batch waits: every name
// is gone, which is no failure, and the batch's descriptor stays valid.
TEST_F(HostLayerTest, ADirectoryRemovedUnderAPendingBatchIsGone) {
  Outcome clean = Run(Plan{});
  Plan p;
  p.manyFiles = kManyFiles;
  p.vanishHolder = true;
  Outcome o = Run(p);
  ExpectAllGone(o, clean);
  EXPECT_EQ(o.err, "");
}

// Batches of the second big directory wait for a thread while the threads
// hold the ones they took. The pool grows to four threads only where its
// unlinks sleep; where they keep a CPU busy, or the usage cannot be read, it
// keeps the threads it started with. A thread that cannot be made ends the
// growth and loses nothing. Where it starts with four or more, it never
// grows.
TEST_F(HostLayerTest, OnlyUnlinksThatSleepGrowThePool) {
  Outcome clean = Run(Plan{});
  struct Case {
    const char* name;
    long cpus;
    Plan::Usage usage;
    int failingThread;  // the thread whose creation fails, from 1; 0 none
    int threadsMade;
    // Batches that release the hold: far more than it takes to grow where
    // unlinks sleep (each batch handed on meanwhile stays alive, and the walk
    // has room for ten); fewer than the directory makes where they do not.
    int releasingBatches;
  };
  // zorv starts one thread for each CPU it may run on but the walk's.
  const Case cases[] = {
      {"unlinks sleep", 3, Plan::kSleepsInEveryCall, 0, 4, 40},
      {"unlinks keep a CPU busy", 3, Plan::kNeverSleeps, 0, 2, 6},
      {"usage refused", 3, Plan::kUsageRefused, 0, 2, 6},
      {"growth refused", 3, Plan::kSleepsInEveryCall, 3, 2, 40},
      {"four at first", 5, Plan::kSleepsInEveryCall, 0, 4, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int first = static_cast<int>(c.cpus - 1);
    Plan p;
    p.cpus = c.cpus;
    p.manyFiles = 600;
    p.alsoMore = true;
    p.awaitThreads = true;
    p.usage = c.usage;
    p.holdUntilThreads = 4;
    p.holdUntilBatches = c.releasingBatches;
    if (c.failingThread > 0) {
      p.kind = kThreadCreate;
      p.nth = c.failingThread;
      p.action = kFail;
      p.error = EAGAIN;
    }
    Outcome o = Run(p);
    ExpectAllGone(o, clean);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.calls[kUnlinkat], clean.calls[kUnlinkat] + 2 * 600 + 2);
    // The failing creation is tried only where the pool would grow.
    EXPECT_EQ(o.calls[kThreadCreate] - (c.failingThread > 0 && first < 4), c.threadsMade);
  }
}

// As when a directory is taken away under the walk, but while C:\T\MANY's files are on their way to
// the threads and its removal is handed on: the threads go on in the directory the walk held open,
// wherever it went, and its removal finds that its name no longer holds it; what took the name
// stays as it was made.
TEST_F(HostLayerTest, ADirectoryTakenAwayWhileItsUnlinksAreInFlightKeepsWhatTookItsName) {
  Plan p;
  p.manyFiles = kManyFiles;
  p.awaitThreads = true;
  p.swapDir = "c/t/many";
  // The last file: its unlink is a thread's, the directory listed whole.
  p.swapBefore = "f" + std::to_string(kManyFiles - 1);
  ExpectWhatTookItsNameStays(p, true);
}

}  // namespace
