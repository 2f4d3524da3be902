// host_floor: the least one thread pays on Linux to delete the trees it is
// given, with nothing checked: per directory one openat (O_NOFOLLOW), one
// getdents64 per buffer until the listing ends, one unlinkat per entry
// (each subdirectory walked first, then removed with AT_REMOVEDIR) and a
// close. An entry whose listing gives no type is looked at with fstatat.
// The floor host_delete.py measures one-thread deleters against.
//
//     cc -O2 -o host_floor bench/host_floor.c
//     host_floor PATH...
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kBuffer = 32 * 1024 };

static int failures;

static void fail(const char* what, const char* name) {
  perror(what);
  fprintf(stderr, "  at %s\n", name);
  ++failures;
}

static int is_directory(int dir_fd, const struct dirent64* entry) {
  if (entry->d_type != DT_UNKNOWN) return entry->d_type == DT_DIR;
  struct stat st;
  return fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

// Deletes everything in `name` (relative to `parent`), then `name` itself.
static void remove_tree(int parent, const char* name) {
  int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    fail("openat", name);
    return;
  }
  // A buffer a level: the entries after a subdirectory wait in it.
  char* buffer = malloc(kBuffer);
  if (buffer == NULL) {
    fail("malloc", name);
    close(fd);
    return;
  }
  for (;;) {
    ssize_t got = getdents64(fd, buffer, kBuffer);
    if (got < 0) fail("getdents64", name);
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      struct dirent64* entry = (struct dirent64*)(buffer + at);
      at += entry->d_reclen;
      const char* n = entry->d_name;
      if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
      if (is_directory(fd, entry)) {
        remove_tree(fd, n);
      } else if (unlinkat(fd, n, 0) != 0) {
        fail("unlinkat", n);
      }
    }
  }
  free(buffer);
  close(fd);
  if (unlinkat(parent, name, AT_REMOVEDIR) != 0) fail("unlinkat AT_REMOVEDIR", name);
}

int main(int argc, char** argv) {
  // One descriptor a level of the deepest tree.
  struct rlimit files;
  if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }
  for (int i = 1; i < argc; ++i) remove_tree(AT_FDCWD, argv[i]);
  return failures != 0;
}
