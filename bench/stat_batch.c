// What looking at a directory's entries in batches through io_uring statx
// would save the host zorv, which makes one fstatat and one unlinkat per
// entry. Each round fills a fresh directory with empty files and empties
// it in every mode, in rotating order:
//
//   unlink    unlinkat only: the floor (rm -rf's one call per entry)
//   fstatat   fstatat, then unlinkat, per entry: what zorv does
//   batch     statx for the next B entries through the ring, waited for,
//             then their unlinks: a look taken just ahead
//   overlap   as batch, with the following B looks in flight while these
//             B are unlinked
//
// Prints per mode the median wall time and CPU time (the kernel's io-wq
// workers count as this process's) and the median of the per-round ratios
// to fstatat. See bench/README.md.
//
//   cc -O2 -o stat_batch bench/stat_batch.c
//   ./stat_batch DIR [-n files] [-r rounds] [-b batch] [-w workers] [-p]
//                    [-a first-last]
//
// DIR picks the file system; everything happens in one fresh directory
// made below it and removed at the end. -w limits the ring's io-wq workers
// (IORING_REGISTER_IOWQ_MAX_WORKERS), -p sets the ring up without
// IORING_SETUP_SINGLE_ISSUER and IORING_SETUP_DEFER_TASKRUN, -a keeps the
// workers on CPUs first to last (IORING_REGISTER_IOWQ_AFF).
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <linux/io_uring.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

enum { kUnlink, kFstatat, kBatch, kOverlap, kModes };
static const char* const kModeNames[kModes] = {"unlink", "fstatat", "batch", "overlap"};
static const unsigned kMask = STATX_TYPE | STATX_MODE | STATX_INO | STATX_SIZE;

struct Ring {
  int fd;
  unsigned *sqHead, *sqTail, sqMask, *sqArray, *cqHead, *cqTail, cqMask;
  struct io_uring_sqe* sqes;
  struct io_uring_cqe* cqes;
};

static struct Ring ring;
static int batchSize = 64;
static long writable;  // every mode uses what it looked at, as zorv would

static void Die(const char* what) {
  perror(what);
  exit(1);
}

static unsigned* At(void* base, unsigned offset) { return (unsigned*)((char*)base + offset); }

// Keeps the ring's io-wq workers on the CPUs first..last (none: anywhere).
static void PinWorkers(int first, int last) {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  for (int cpu = first; cpu <= last; ++cpu) CPU_SET(cpu, &cpus);
  if (syscall(__NR_io_uring_register, ring.fd, IORING_REGISTER_IOWQ_AFF, &cpus, sizeof cpus) < 0)
    Die("IORING_REGISTER_IOWQ_AFF");
}

static void SetUpRing(int plain, int workers) {
  struct io_uring_params p;
  memset(&p, 0, sizeof p);
  if (!plain) p.flags = IORING_SETUP_SINGLE_ISSUER | IORING_SETUP_DEFER_TASKRUN;
  ring.fd = (int)syscall(__NR_io_uring_setup, 2 * batchSize, &p);
  if (ring.fd < 0) Die("io_uring_setup");
  if (!(p.features & IORING_FEAT_SINGLE_MMAP)) Die("io_uring without a single mapping");
  size_t sq = p.sq_off.array + p.sq_entries * sizeof(unsigned);
  size_t cq = p.cq_off.cqes + p.cq_entries * sizeof(struct io_uring_cqe);
  void* rings = mmap(NULL, sq > cq ? sq : cq, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE,
                     ring.fd, IORING_OFF_SQ_RING);
  void* sqes = mmap(NULL, p.sq_entries * sizeof(struct io_uring_sqe), PROT_READ | PROT_WRITE,
                    MAP_SHARED | MAP_POPULATE, ring.fd, IORING_OFF_SQES);
  if (rings == MAP_FAILED || sqes == MAP_FAILED) Die("mmap");
  ring.sqHead = At(rings, p.sq_off.head);
  ring.sqTail = At(rings, p.sq_off.tail);
  ring.sqMask = *At(rings, p.sq_off.ring_mask);
  ring.sqArray = At(rings, p.sq_off.array);
  ring.cqHead = At(rings, p.cq_off.head);
  ring.cqTail = At(rings, p.cq_off.tail);
  ring.cqMask = *At(rings, p.cq_off.ring_mask);
  ring.cqes = (struct io_uring_cqe*)((char*)rings + p.cq_off.cqes);
  ring.sqes = sqes;
  if (workers > 0) {
    unsigned limits[2] = {(unsigned)workers, (unsigned)workers};
    if (syscall(__NR_io_uring_register, ring.fd, IORING_REGISTER_IOWQ_MAX_WORKERS, limits, 2) < 0)
      Die("IORING_REGISTER_IOWQ_MAX_WORKERS");
  }
}

static void QueueStatx(int dirFd, const char* name, struct statx* out, unsigned long tag) {
  unsigned tail = *ring.sqTail;
  unsigned slot = tail & ring.sqMask;
  struct io_uring_sqe* sqe = &ring.sqes[slot];
  memset(sqe, 0, sizeof *sqe);
  sqe->opcode = IORING_OP_STATX;
  sqe->fd = dirFd;
  sqe->addr = (unsigned long)name;
  sqe->len = kMask;
  sqe->statx_flags = AT_SYMLINK_NOFOLLOW;
  sqe->off = (unsigned long)out;
  sqe->user_data = tag;
  ring.sqArray[slot] = slot;
  __atomic_store_n(ring.sqTail, tail + 1, __ATOMIC_RELEASE);
}

// Submits what is queued; waits until `wanted` completions are there.
static void Enter(unsigned wanted) {
  unsigned queued = *ring.sqTail - __atomic_load_n(ring.sqHead, __ATOMIC_ACQUIRE);
  for (;;) {
    int done = (int)syscall(__NR_io_uring_enter, ring.fd, queued, wanted,
                            wanted ? IORING_ENTER_GETEVENTS : 0, NULL, 0);
    if (done >= 0) return;
    if (errno != EINTR) Die("io_uring_enter");
  }
}

// Takes every completion there is; marks its entry looked at.
static void Reap(char* looked) {
  unsigned head = *ring.cqHead;
  unsigned tail = __atomic_load_n(ring.cqTail, __ATOMIC_ACQUIRE);
  for (; head != tail; ++head) {
    struct io_uring_cqe* cqe = &ring.cqes[head & ring.cqMask];
    if (cqe->res != 0) {
      errno = -cqe->res;
      Die("statx");
    }
    looked[cqe->user_data] = 1;
  }
  __atomic_store_n(ring.cqHead, head, __ATOMIC_RELEASE);
}

static double Seconds(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static double CpuSeconds(void) {
  struct rusage u;
  getrusage(RUSAGE_SELF, &u);
  return (double)(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         (double)(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

static void Unlink(int dirFd, const char* name) {
  if (unlinkat(dirFd, name, 0) != 0) Die("unlinkat");
}

static void Use(mode_t mode) {
  if (mode & S_IWUSR) ++writable;
}

// Empties `dirFd` of names[0..count) the way `mode` says.
static void Empty(int mode, int dirFd, char** names, int count, struct statx* found, char* looked) {
  if (mode == kUnlink) {
    for (int i = 0; i < count; ++i) Unlink(dirFd, names[i]);
  } else if (mode == kFstatat) {
    for (int i = 0; i < count; ++i) {
      struct stat st;
      if (fstatat(dirFd, names[i], &st, AT_SYMLINK_NOFOLLOW) != 0) Die("fstatat");
      Use(st.st_mode);
      Unlink(dirFd, names[i]);
    }
  } else {
    // found[] and looked[] are indexed by entry; `sent` entries are queued.
    int sent = 0;
    memset(looked, 0, (size_t)count);
    for (int i = 0; i < count; ++i) {
      int ahead = mode == kOverlap ? 2 * batchSize : batchSize;
      if (i == sent || (mode == kOverlap && sent - i <= batchSize && sent < count)) {
        int end = sent + batchSize < count ? sent + batchSize : count;
        if (end - i > ahead) end = i + ahead;
        for (; sent < end; ++sent) QueueStatx(dirFd, names[sent], &found[sent], sent);
        Enter(0);
      }
      while (!looked[i]) {
        Enter(1);
        Reap(looked);
      }
      Use(found[i].stx_mode);
      Unlink(dirFd, names[i]);
    }
  }
}

static int CompareDoubles(const void* a, const void* b) {
  double x = *(const double*)a, y = *(const double*)b;
  return (x > y) - (x < y);
}

static double Median(double* values, int count) {
  qsort(values, (size_t)count, sizeof *values, CompareDoubles);
  return count % 2 ? values[count / 2] : (values[count / 2 - 1] + values[count / 2]) / 2;
}

int main(int argc, char** argv) {
  int files = 100000, rounds = 5, workers = 0, plain = 0, first = -1, last = -1;
  int option;
  while ((option = getopt(argc, argv, "n:r:b:w:pa:")) != -1) {
    if (option == 'n') files = atoi(optarg);
    if (option == 'r') rounds = atoi(optarg);
    if (option == 'b') batchSize = atoi(optarg);
    if (option == 'w') workers = atoi(optarg);
    if (option == 'p') plain = 1;
    if (option == 'a' && sscanf(optarg, "%d-%d", &first, &last) != 2) return 2;
    if (option == '?') return 2;
  }
  if (optind + 1 != argc || files < 1 || rounds < 1 || batchSize < 1 || batchSize > 4096) {
    fprintf(stderr,
            "usage: %s DIR [-n files] [-r rounds] [-b batch] [-w workers] [-p] [-a cpu-cpu]\n",
            argv[0]);
    return 2;
  }
  char scratch[4096];
  snprintf(scratch, sizeof scratch, "%s/stat-batch-XXXXXX", argv[optind]);
  if (mkdtemp(scratch) == NULL) Die("mkdtemp");
  int dirFd = open(scratch, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  if (dirFd < 0) Die(scratch);
  SetUpRing(plain, workers);
  if (first >= 0) PinWorkers(first, last);
  char** names = malloc((size_t)files * sizeof *names);
  struct statx* found = malloc((size_t)files * sizeof *found);
  char* looked = malloc((size_t)files);
  if (names == NULL || found == NULL || looked == NULL) Die("malloc");
  for (int i = 0; i < files; ++i) {
    char name[16];
    snprintf(name, sizeof name, "f%d", i);
    names[i] = strdup(name);
  }
  double* wall = malloc(sizeof(double) * (size_t)(rounds * kModes));
  double* cpu = malloc(sizeof(double) * (size_t)(rounds * kModes));
  for (int round = 0; round < rounds; ++round) {
    for (int turn = 0; turn < kModes; ++turn) {
      int mode = (round + turn) % kModes;
      for (int i = 0; i < files; ++i) {
        if (mknodat(dirFd, names[i], S_IFREG | 0644, 0) != 0) Die("mknodat");
      }
      syncfs(dirFd);
      double start = Seconds(), startCpu = CpuSeconds();
      Empty(mode, dirFd, names, files, found, looked);
      wall[mode * rounds + round] = Seconds() - start;
      cpu[mode * rounds + round] = CpuSeconds() - startCpu;
    }
  }
  if (rmdir(scratch) != 0) Die("rmdir");
  printf("%d files, %d rounds, batches of %d, %s ring, io-wq workers ", files, rounds, batchSize,
         plain ? "plain" : "single-issuer deferred-taskrun");
  if (workers > 0) {
    printf("at most %d", workers);
  } else {
    printf("unlimited");
  }
  if (first >= 0) printf(", on CPUs %d-%d", first, last);
  printf("\n");
  printf("%-8s %10s %10s %8s %12s\n", "mode", "wall ms", "cpu ms", "us/entry", "/fstatat");
  for (int mode = 0; mode < kModes; ++mode) {
    double ratios[rounds];
    for (int round = 0; round < rounds; ++round)
      ratios[round] = wall[mode * rounds + round] / wall[kFstatat * rounds + round];
    double w = Median(wall + mode * rounds, rounds), c = Median(cpu + mode * rounds, rounds);
    printf("%-8s %10.1f %10.1f %8.2f %12.3f\n", kModeNames[mode], w * 1e3, c * 1e3, w * 1e6 / files,
           Median(ratios, rounds));
  }
  return writable == (long)files * (kModes - 1) * rounds ? 0 : 1;
}
