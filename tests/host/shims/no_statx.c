// Preloaded by the host tests to play a system that refuses statx, as some
// seccomp profiles do: statx fails with EPERM; with SHIM_NO_HANDLE set,
// name_to_handle_at fails too, and with SHIM_NO_FDINFO set, so does opening
// /proc/self/fdinfo (by open or openat). Everything else goes to the C
// library.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
int statx(int d, const char *p, int f, unsigned m, struct statx *b) { errno = EPERM; return -1; }
int name_to_handle_at(int d, const char *p, struct file_handle *h, int *id, int f) {
  if (getenv("SHIM_NO_HANDLE")) { errno = EPERM; return -1; }
  int (*real)(int, const char *, struct file_handle *, int *, int) = dlsym(RTLD_NEXT, "name_to_handle_at");
  return real(d, p, h, id, f);
}
int open(const char *p, int f, ...) {
  va_list a; va_start(a, f); int mode = va_arg(a, int); va_end(a);
  if (getenv("SHIM_NO_FDINFO") && strncmp(p, "/proc/self/fdinfo/", 18) == 0) { errno = EACCES; return -1; }
  int (*real)(const char *, int, ...) = dlsym(RTLD_NEXT, "open");
  return real(p, f, mode);
}
int openat(int d, const char *p, int f, ...) {
  va_list a; va_start(a, f); int mode = va_arg(a, int); va_end(a);
  if (getenv("SHIM_NO_FDINFO") && strncmp(p, "/proc/self/fdinfo/", 18) == 0) { errno = EACCES; return -1; }
  int (*real)(int, const char *, int, ...) = dlsym(RTLD_NEXT, "openat");
  return real(d, p, f, mode);
}
// What a build with _FORTIFY_SOURCE calls for openat.
int __openat_2(int d, const char *p, int f) { return openat(d, p, f); }
