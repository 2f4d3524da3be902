// host_floor_threads: the least N threads pay on Linux to delete the trees
// they are given, taking whole directories from one shared queue, with
// nothing checked. A thread takes a directory, opens it (openat relative to
// its parent's descriptor, O_NOFOLLOW), reads it with one getdents64 per
// buffer and unlinks each file; each subdirectory goes on the queue for any
// thread. A directory is removed (AT_REMOVEDIR) by whichever thread
// finishes the last thing in it: its own listing or its last subdirectory.
// An entry whose listing gives no type is looked at with fstatat. The floor
// host_delete.py measures deleters with N threads against.
//
//     cc -O2 -pthread -o host_floor_threads bench/host_floor_threads.c
//     host_floor_threads -t N PATH...
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kBuffer = 32 * 1024 };

struct dir {
  struct dir* parent;  // null for a path given on the command line
  struct dir* next;    // on the queue
  int fd;
  // Its own listing, and each subdirectory not yet removed.
  atomic_int pending;
  char name[];
};

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t work = PTHREAD_COND_INITIALIZER;
static struct dir* queue;  // under `lock`, last in first out
static int roots_left;     // under `lock`
static atomic_int failures;

static void fail(const char* what, const char* name) {
  perror(what);
  fprintf(stderr, "  at %s\n", name);
  atomic_fetch_add(&failures, 1);
}

static struct dir* new_dir(struct dir* parent, const char* name) {
  size_t size = strlen(name) + 1;
  struct dir* d = malloc(sizeof *d + size);
  if (d == NULL) {
    perror("malloc");
    exit(2);
  }
  d->parent = parent;
  d->fd = -1;
  atomic_init(&d->pending, 1);
  memcpy(d->name, name, size);
  return d;
}

static void push(struct dir* d) {
  pthread_mutex_lock(&lock);
  d->next = queue;
  queue = d;
  pthread_cond_signal(&work);
  pthread_mutex_unlock(&lock);
}

// Drops one of what `d` waits for; the last one out removes it, and so on
// upwards.
static void release(struct dir* d) {
  while (d != NULL && atomic_fetch_sub(&d->pending, 1) == 1) {
    struct dir* parent = d->parent;
    if (d->fd >= 0) close(d->fd);
    if (unlinkat(parent ? parent->fd : AT_FDCWD, d->name, AT_REMOVEDIR) != 0)
      fail("unlinkat AT_REMOVEDIR", d->name);
    free(d);
    if (parent == NULL) {
      pthread_mutex_lock(&lock);
      if (--roots_left == 0) pthread_cond_broadcast(&work);
      pthread_mutex_unlock(&lock);
    }
    d = parent;
  }
}

static int is_directory(int dir_fd, const struct dirent64* entry) {
  if (entry->d_type != DT_UNKNOWN) return entry->d_type == DT_DIR;
  struct stat st;
  return fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

static void empty(struct dir* d, char* buffer) {
  int parent = d->parent ? d->parent->fd : AT_FDCWD;
  d->fd = openat(parent, d->name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (d->fd < 0) {
    fail("openat", d->name);
    release(d);
    return;
  }
  for (;;) {
    ssize_t got = getdents64(d->fd, buffer, kBuffer);
    if (got < 0) fail("getdents64", d->name);
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      struct dirent64* entry = (struct dirent64*)(buffer + at);
      at += entry->d_reclen;
      const char* n = entry->d_name;
      if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
      if (is_directory(d->fd, entry)) {
        atomic_fetch_add(&d->pending, 1);
        push(new_dir(d, n));
      } else if (unlinkat(d->fd, n, 0) != 0) {
        fail("unlinkat", n);
      }
    }
  }
  release(d);
}

static void* worker(void* unused) {
  (void)unused;
  char* buffer = malloc(kBuffer);
  if (buffer == NULL) {
    perror("malloc");
    exit(2);
  }
  for (;;) {
    pthread_mutex_lock(&lock);
    while (queue == NULL && roots_left > 0) pthread_cond_wait(&work, &lock);
    struct dir* d = queue;
    if (d != NULL) queue = d->next;
    pthread_mutex_unlock(&lock);
    if (d == NULL) break;
    empty(d, buffer);
  }
  free(buffer);
  return NULL;
}

int main(int argc, char** argv) {
  int threads = 0;
  int opt;
  while ((opt = getopt(argc, argv, "t:")) != -1) {
    if (opt != 't') return 2;
    threads = atoi(optarg);
  }
  if (threads < 1 || optind >= argc) {
    fprintf(stderr, "usage: host_floor_threads -t N PATH...\n");
    return 2;
  }
  struct rlimit files;
  if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }
  roots_left = argc - optind;
  // Pushed last first, so the first path is taken first.
  for (int i = argc - 1; i >= optind; --i) push(new_dir(NULL, argv[i]));
  pthread_t* ids = calloc((size_t)threads, sizeof *ids);
  int started = 0;
  while (started < threads - 1 && pthread_create(&ids[started], NULL, worker, NULL) == 0)
    ++started;
  worker(NULL);
  for (int i = 0; i < started; ++i) pthread_join(ids[i], NULL);
  free(ids);
  return atomic_load(&failures) != 0;
}
