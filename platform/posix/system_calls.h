// Every system call the host's file-system half makes, through one table.
// A release build calls the C library directly (each entry below is then
// an inline call); a test build (ZORV_SYSTEM_CALL_SEAM) goes through
// `zorvSystemCalls`, whose entries a test replaces to inject a fault at any
// call, in the manner of SQLite's OS layer. Interrupted calls are made
// again here, so no caller sees EINTR.
#ifndef ZORV_PLATFORM_POSIX_SYSTEM_CALLS_H_
#define ZORV_PLATFORM_POSIX_SYSTEM_CALLS_H_

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

struct SystemCalls {
  int (*openat)(int dirFd, const char* path, int flags);
  int (*close)(int fd);
  int (*dupfd)(int fd);  // fcntl(fd, F_DUPFD_CLOEXEC, 0)
  int (*fstat)(int fd, struct stat* st);
  int (*fstatat)(int dirFd, const char* path, struct stat* st, int flags);
  int (*statx)(int dirFd, const char* path, int flags, unsigned mask, struct statx* info);
  int (*name_to_handle_at)(int dirFd, const char* path, struct file_handle* handle, int* mountId,
                           int flags);
  int (*unlinkat)(int dirFd, const char* path, int flags);
  ssize_t (*read)(int fd, void* buffer, size_t size);
  DIR* (*fdopendir)(int fd);
  struct dirent* (*readdir)(DIR* dir);
  int (*closedir)(DIR* dir);
  // getdents64(2): a search reads its directory's names in blocks through
  // its own descriptor, with no stream to set up.
  ssize_t (*getdents)(int fd, void* buffer, size_t size);
  int (*getrlimit)(int resource, struct rlimit* limit);
  int (*setrlimit)(int resource, const struct rlimit* limit);
  // pthread_create: 0 or the error number, errno untouched.
  int (*thread_create)(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*),
                       void* argument);
  // getrusage(RUSAGE_THREAD): how often an unlink thread slept, which tells
  // unlinks that wait on the device from unlinks that keep a CPU busy.
  int (*thread_usage)(struct rusage* usage);
  // The CPUs online that zorv may run on (sched_getaffinity), at least 1:
  // how many threads unlink. A test build's one CPU deletes at once.
  long (*cpus_allowed)();
};

namespace system_calls_detail {
inline int Openat(int dirFd, const char* path, int flags) { return openat(dirFd, path, flags); }
inline int Dupfd(int fd) { return fcntl(fd, F_DUPFD_CLOEXEC, 0); }
inline int Getrlimit(int resource, struct rlimit* limit) {
  return getrlimit(static_cast<__rlimit_resource_t>(resource), limit);
}
inline int Setrlimit(int resource, const struct rlimit* limit) {
  return setrlimit(static_cast<__rlimit_resource_t>(resource), limit);
}
inline int ThreadUsage(struct rusage* usage) { return getrusage(RUSAGE_THREAD, usage); }
inline long CpusAllowed() {
  long cpus = sysconf(_SC_NPROCESSORS_ONLN);
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) < cpus) {
    cpus = CPU_COUNT(&allowed);
  }
  return cpus < 1 ? 1 : cpus;
}
}  // namespace system_calls_detail

// The C library's own calls, in the table's shapes. Known when compiled,
// so a release build calls them directly.
inline constexpr SystemCalls kRealSystemCalls = {
    system_calls_detail::Openat,
    close,
    system_calls_detail::Dupfd,
    fstat,
    fstatat,
    statx,
    name_to_handle_at,
    unlinkat,
    read,
    fdopendir,
    readdir,
    closedir,
    getdents64,
    system_calls_detail::Getrlimit,
    system_calls_detail::Setrlimit,
    pthread_create,
    system_calls_detail::ThreadUsage,
    system_calls_detail::CpusAllowed,
};

#ifdef ZORV_SYSTEM_CALL_SEAM
// What the layer calls; a test may change any entry, and puts
// kRealSystemCalls back when it is done.
extern SystemCalls zorvSystemCalls;
#define ZORV_SYSTEM_CALLS zorvSystemCalls
#else
#define ZORV_SYSTEM_CALLS kRealSystemCalls
#endif

// Runs `call` (a callable returning -1 with errno set on failure) again
// while it is interrupted.
template <typename Call>
auto Uninterrupted(Call call) -> decltype(call()) {
  for (;;) {
    auto result = call();
    if (result != -1 || errno != EINTR) return result;
  }
}

inline int SysOpenat(int dirFd, const char* path, int flags) {
  return Uninterrupted([&] { return ZORV_SYSTEM_CALLS.openat(dirFd, path, flags); });
}
// Never made again: after EINTR the descriptor is gone all the same.
inline int SysClose(int fd) { return ZORV_SYSTEM_CALLS.close(fd); }
inline int SysDupfd(int fd) {
  return Uninterrupted([&] { return ZORV_SYSTEM_CALLS.dupfd(fd); });
}
inline int SysFstat(int fd, struct stat* st) {
  return Uninterrupted([&] { return ZORV_SYSTEM_CALLS.fstat(fd, st); });
}
inline int SysFstatat(int dirFd, const char* path, struct stat* st, int flags) {
  return Uninterrupted([&] { return ZORV_SYSTEM_CALLS.fstatat(dirFd, path, st, flags); });
}
inline int SysStatx(int dirFd, const char* path, int flags, unsigned mask, struct statx* info) {
  return Uninterrupted([&] { return ZORV_SYSTEM_CALLS.statx(dirFd, path, flags, mask, info); });
}
inline int SysNameToHandleAt(int dirFd, const char* path, struct file_handle* handle, int* mountId,
                             int flags) {
  return Uninterrupted(
      [&] { return ZORV_SYSTEM_CALLS.name_to_handle_at(dirFd, path, handle, mountId, flags); });
}
inline int SysUnlinkat(int dirFd, const char* path, int flags) {
  return Uninterrupted([&] { return ZORV_SYSTEM_CALLS.unlinkat(dirFd, path, flags); });
}
inline ssize_t SysRead(int fd, void* buffer, size_t size) {
  return Uninterrupted([&] { return ZORV_SYSTEM_CALLS.read(fd, buffer, size); });
}
inline DIR* SysFdopendir(int fd) {
  for (;;) {
    DIR* dir = ZORV_SYSTEM_CALLS.fdopendir(fd);
    if (dir != nullptr || errno != EINTR) return dir;
  }
}
// Null at the end with errno untouched, null with errno set on an error:
// errno is cleared first, and an interrupted read is made again.
inline struct dirent* SysReaddir(DIR* dir) {
  for (;;) {
    errno = 0;
    struct dirent* entry = ZORV_SYSTEM_CALLS.readdir(dir);
    if (entry != nullptr || errno != EINTR) return entry;
  }
}
inline int SysClosedir(DIR* dir) { return ZORV_SYSTEM_CALLS.closedir(dir); }
inline ssize_t SysGetdents(int fd, void* buffer, size_t size) {
  return Uninterrupted([&] { return ZORV_SYSTEM_CALLS.getdents(fd, buffer, size); });
}
inline int SysGetrlimit(int resource, struct rlimit* limit) {
  return ZORV_SYSTEM_CALLS.getrlimit(resource, limit);
}
inline int SysSetrlimit(int resource, const struct rlimit* limit) {
  return ZORV_SYSTEM_CALLS.setrlimit(resource, limit);
}
// Returns 0 or the error number, as pthread_create does.
inline int SysThreadCreate(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*),
                           void* argument) {
  return ZORV_SYSTEM_CALLS.thread_create(thread, attr, start, argument);
}
// Returns 0 and the calling thread's usage, or -1.
inline int SysThreadUsage(struct rusage* usage) { return ZORV_SYSTEM_CALLS.thread_usage(usage); }
inline long SysCpusAllowed() { return ZORV_SYSTEM_CALLS.cpus_allowed(); }

#endif  // ZORV_PLATFORM_POSIX_SYSTEM_CALLS_H_
