#include "platform/posix/entries/unlink_pool.h"

#include <errno.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/console/progress.h"
#include "platform/posix/entries/attribute_views.h"
#include "platform/posix/entries/search_table.h"
#include "platform/posix/names/descriptors.h"
#include "platform/posix/names/host_failure.h"
#include "platform/posix/system_calls.h"

namespace {

// At most this many threads while unlinks keep a CPU busy, one CPU left to
// the walk: unlinks in one directory take its lock in turn, so more threads
// only wait on each other.
const long kMaxThreads = 2;
// At most this many where unlinks sleep, each waiting on the device (a
// file system that discards a file's blocks as it goes): those waits
// overlap, and a thread asleep needs no CPU.
const long kMaxWaitingThreads = 4;
const int kBatchNames = 64;
// Batches this small share the last names of a directory out among the
// threads and the walk's, so that all finish about together; where unlinks
// sleep, every batch is this small.
const int kLeastBatchNames = 8;
// Fewer names than this are not worth waking a thread for where unlinks
// are quick: a directory with fewer is unlinked at once, as are the first
// of one whose size is not known, and a batch left with fewer when the walk
// moves to another directory is unlinked by the walk's thread when it is
// collected. Where unlinks sleep every one is worth it.
const int kWorthAThread = 16;
const size_t kBatchText = 4096;
// A stack for a loop of unlinkat calls; the default would reserve 8 MB.
const size_t kThreadStack = 64 * 1024;

struct Item {
  unsigned long tag;
  uint16_t path;  // offsets in the batch's text
  uint16_t name;
  int error;  // set by the thread: 0, or why the file stays
};

struct Batch {
  Batch* next;    // the next handed on, until collected
  Batch* queued;  // the next waiting for a thread
  int dirFd;      // a duplicate of the checked directory's descriptor
  unsigned serial;
  int count;
  size_t textUsed;
  int local;     // kept for the walk's thread, never queued
  int taken;     // under `lock`: off the queue, being unlinked
  int finished;  // under `lock`: every item's result is in
  int failures;
  int limit;   // the most names it takes
  long slept;  // by a thread: how often it slept in these unlinks
  Item items[kBatchNames];
  char text[kBatchText];  // each item's path and name, NUL-terminated
};

// Plain C objects without destructors: the threads may still wait on them
// while exit runs.
pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t workWaiting = PTHREAD_COND_INITIALIZER;
pthread_cond_t batchFinished = PTHREAD_COND_INITIALIZER;
Batch* queueHead = nullptr;  // under `lock`
Batch* queueTail = nullptr;
int queuedBatches = 0;  // under `lock`: on the queue
int idleThreads = 0;    // under `lock`: waiting for work

// Not decided; deleting at once; gathering names, no thread needed yet;
// threads running; gathering, but no thread could be started.
enum State { kNotStarted, kAtOnce, kGathering, kThreaded, kUnthreaded };

// The walk's thread alone touches these.
State state = kNotStarted;
long threadsWanted = 0;
long threadsRunning = 0;
int noMoreThreads = 0;  // one could not be made: try no more
// The last batch a thread unlinked slept in most of its unlinks.
int unlinksSleep = 0;
int maxBatches = 0;  // alive at once: filling, queued, under way or uncollected
int liveBatches = 0;
Batch* oldest = nullptr;  // handed on, in order, until collected
Batch* newest = nullptr;
Batch* filling = nullptr;  // being filled, not yet handed on
Batch* spare = nullptr;    // one freed batch kept for the next
unsigned lastSerial = 0;   // the search of the last file offered
int offeredInARow = 0;     // files offered in a row from that search
int handAllOn = 0;         // that directory's files all go to the pool

// Makes the batch's unlinks, in whichever thread took it.
void Unlink(Batch* batch) {
  for (int i = 0; i < batch->count; ++i) {
    Item& item = batch->items[i];
    item.error = 0;
    // Gone already: deleted by someone else, which is no failure.
    if (SysUnlinkat(batch->dirFd, batch->text + item.name, 0) == 0) {
      NoteEntryGone();
    } else if (errno != ENOENT) {
      item.error = errno;
      ++batch->failures;
    }
  }
}

// Takes `batch` off the queue; under `lock`.
void Dequeue(Batch* batch) {
  Batch* before = nullptr;
  for (Batch* at = queueHead; at != batch; at = at->queued) before = at;
  if (before != nullptr) {
    before->queued = batch->queued;
  } else {
    queueHead = batch->queued;
  }
  if (queueTail == batch) queueTail = before;
  --queuedBatches;
  batch->taken = 1;
}

// Returns how often the calling thread has slept of its own accord, or -1.
long TimesSlept() {
  struct rusage usage;
  return SysThreadUsage(&usage) == 0 ? usage.ru_nvcsw : -1;
}

void* Work(void*) {
  pthread_mutex_lock(&lock);
  for (;;) {
    while (queueHead == nullptr) {
      ++idleThreads;
      pthread_cond_wait(&workWaiting, &lock);
      --idleThreads;
    }
    Batch* batch = queueHead;
    Dequeue(batch);
    pthread_mutex_unlock(&lock);
    long before = TimesSlept();
    Unlink(batch);
    long after = TimesSlept();
    // Unknown counts as never: it makes no more threads.
    batch->slept = before >= 0 && after >= before ? after - before : 0;
    pthread_mutex_lock(&lock);
    batch->finished = 1;
    pthread_cond_broadcast(&batchFinished);
  }
  return nullptr;
}

// Returns the number of threads to start: none on one CPU, counting only
// the CPUs online that zorv may run on.
long ThreadsWanted() {
  long cpus = sysconf(_SC_NPROCESSORS_ONLN);
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) < cpus) {
    cpus = CPU_COUNT(&allowed);
  }
  if (cpus <= 1) return 0;
  return cpus - 1 < kMaxThreads ? cpus - 1 : kMaxThreads;
}

// Starts the threads, with every signal blocked in them so that the
// terminal's handlers run in the walk's thread only. Returns the number
// started.
long StartThreads(long wanted) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return 0;
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_attr_setstacksize(&attr, kThreadStack);
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  long started = 0;
  while (started < wanted) {
    pthread_t thread;
    if (SysThreadCreate(&thread, &attr, Work, nullptr) != 0) break;
    ++started;
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  pthread_attr_destroy(&attr);
  return started;
}

// Returns nonzero when names can be gathered in batches; the first call
// decides.
int Working() {
  if (state != kNotStarted) return state == kGathering || state == kThreaded;
  state = kAtOnce;
#ifdef ZORV_SYSTEM_CALL_SEAM
  if (zorvDeleteAtOnce) return 0;
#endif
  threadsWanted = ThreadsWanted();
  if (threadsWanted == 0) return 0;
  // Each batch alive holds one descriptor: two for each thread there may
  // be, one filling and one left to the walk.
  int batches = static_cast<int>(2 * kMaxWaitingThreads + 2);
  if (!ClaimDescriptors(batches)) return 0;
  maxBatches = batches;
  state = kGathering;
  return 1;
}

// Returns nonzero when the threads run, starting them the first time a
// batch is worth one: a process with threads makes every system call of
// the walk a little dearer, which a tree of small directories would pay
// for nothing. Where none can be started, every batch is unlinked by the
// walk's thread.
int ThreadsRun() {
  if (state == kGathering) {
    threadsRunning = StartThreads(threadsWanted);
    noMoreThreads = threadsRunning < threadsWanted;
    state = threadsRunning > 0 ? kThreaded : kUnthreaded;
  }
  return state == kThreaded;
}

// Starts one more thread, up to the bound, where unlinks sleep: a batch
// that waits for a thread then waits on nothing but the thread.
void GrowWhereUnlinksSleep() {
  if (!unlinksSleep || noMoreThreads || threadsRunning >= kMaxWaitingThreads) return;
  if (StartThreads(1) == 1) {
    ++threadsRunning;
  } else {
    noMoreThreads = 1;
  }
}

// Returns the most names a batch begun with `namesLeft` names after it in
// its directory (-1: not known) takes: the threads' and the walk's share of
// what is left, so that the last batches are small, and fewer where unlinks
// sleep.
int BatchLimit(long namesLeft) {
  if (unlinksSleep) return kLeastBatchNames;
  if (namesLeft < 0) return kBatchNames;
  long unlinkers = (state == kThreaded ? threadsRunning : threadsWanted) + 1;
  long share = (namesLeft + 1) / unlinkers;
  if (share < kLeastBatchNames) return kLeastBatchNames;
  return share > kBatchNames ? kBatchNames : static_cast<int>(share);
}

// Returns the fewest names worth a thread.
int WorthAThread() { return unlinksSleep ? 1 : kWorthAThread; }

// Takes back the newest batch on the queue, which no thread has taken, for
// the walk's thread to unlink; returns it, or null when none waits.
Batch* TakeBack() {
  pthread_mutex_lock(&lock);
  Batch* batch = queueTail;
  if (batch != nullptr) Dequeue(batch);
  pthread_mutex_unlock(&lock);
  if (batch != nullptr) batch->local = 1;
  return batch;
}

// Unlinks a batch in the walk's thread.
void UnlinkHere(Batch* batch) {
  Unlink(batch);
  batch->finished = 1;
}

// Waits until the batch's results are in; one no thread has taken yet is
// unlinked here rather than waited for.
void WaitFinished(Batch* batch) {
  if (batch->local) {
    if (!batch->finished) UnlinkHere(batch);
    return;
  }
  pthread_mutex_lock(&lock);
  if (!batch->taken) {
    Dequeue(batch);
    pthread_mutex_unlock(&lock);
    batch->local = 1;
    UnlinkHere(batch);
    return;
  }
  while (!batch->finished) pthread_cond_wait(&batchFinished, &lock);
  pthread_mutex_unlock(&lock);
}

// Lists the batch for collection; with `queue`, hands it to the threads,
// else it is unlinked here when it is collected.
void HandOn(Batch* batch, int queue) {
  batch->next = nullptr;
  if (newest != nullptr) {
    newest->next = batch;
  } else {
    oldest = batch;
  }
  newest = batch;
  batch->queued = nullptr;
  batch->local = !queue || !ThreadsRun();
  if (batch->local) return;
  pthread_mutex_lock(&lock);
  if (queueTail != nullptr) {
    queueTail->queued = batch;
  } else {
    queueHead = batch;
  }
  queueTail = batch;
  int unattended = ++queuedBatches > idleThreads;
  pthread_cond_signal(&workWaiting);
  pthread_mutex_unlock(&lock);
  if (unattended) GrowWhereUnlinksSleep();
}

// Forgets zorv's views of the names a finished batch was handed, unlinked
// or not (one that stays has its attribute written back, which ends its
// view), closes its descriptor and frees it.
void Retire(Batch* batch) {
  // A thread's batch of a fair size tells whether unlinks sleep here.
  if (!batch->local && batch->count >= kLeastBatchNames) {
    unlinksSleep = 2 * batch->slept >= batch->count;
  }
  struct stat dir;
  if (HaveViews() && SysFstat(batch->dirFd, &dir) == 0) {
    for (int i = 0; i < batch->count; ++i) ForgetView(dir, batch->text + batch->items[i].name);
  }
  SysClose(batch->dirFd);
  --liveBatches;
  if (spare == nullptr) {
    spare = batch;
  } else {
    free(batch);
  }
}

// Takes `batch` off the list of those handed on.
void Unlist(Batch* batch) {
  Batch* before = nullptr;
  for (Batch* at = oldest; at != batch; at = at->next) before = at;
  if (before != nullptr) {
    before->next = batch->next;
  } else {
    oldest = batch->next;
  }
  if (newest == batch) newest = before;
}

// Returns the oldest batch that finished without a failure, or null.
Batch* FinishedCleanly() {
  Batch* found = nullptr;
  pthread_mutex_lock(&lock);
  for (Batch* batch = oldest; batch != nullptr && found == nullptr; batch = batch->next) {
    if (batch->finished && batch->failures == 0) found = batch;
  }
  pthread_mutex_unlock(&lock);
  return found;
}

// Makes room for one more batch: retires one that finished without a
// failure; else unlinks here the newest that no thread has taken; else
// waits for the oldest. Those with failures stay until they are
// collected. Returns nonzero when there is room.
int MakeRoom() {
  Batch* done = FinishedCleanly();
  while (done == nullptr) {
    Batch* back = TakeBack();
    if (back == nullptr) break;
    UnlinkHere(back);
    if (back->failures == 0) done = back;
  }
  for (Batch* batch = oldest; batch != nullptr && done == nullptr; batch = batch->next) {
    WaitFinished(batch);
    if (batch->failures == 0) done = batch;
  }
  if (done == nullptr) return 0;
  Unlist(done);
  Retire(done);
  return 1;
}

// Returns a new, empty batch for the directory `dirFd`, or null.
Batch* NewBatch(int dirFd, unsigned serial, long namesLeft) {
  if (liveBatches == maxBatches && !MakeRoom()) return nullptr;
  Batch* batch = spare;
  if (batch == nullptr) batch = static_cast<Batch*>(malloc(sizeof(Batch)));
  if (batch == nullptr) return nullptr;
  spare = nullptr;
  // Not through NewDescriptor: making room there could close the very
  // descriptor duplicated here. The claim left room for this one.
  batch->dirFd = SysDupfd(dirFd);
  if (batch->dirFd < 0) {
    spare = batch;
    return nullptr;
  }
  batch->serial = serial;
  batch->count = 0;
  batch->textUsed = 0;
  batch->taken = 0;
  batch->finished = 0;
  batch->failures = 0;
  batch->slept = 0;
  batch->limit = BatchLimit(namesLeft);
  ++liveBatches;
  return batch;
}

// Copies `text` into the batch's text; returns its offset.
uint16_t Store(Batch* batch, const char* text, size_t size) {
  size_t at = batch->textUsed;
  memcpy(batch->text + at, text, size);
  batch->textUsed += size;
  return static_cast<uint16_t>(at);
}

}  // namespace

int HandOnUnlink(int dirFd, unsigned serial, const char* path, const char* name, long namesLeft,
                 unsigned long tag) {
  if (!Working()) return 1;
  // A small directory is unlinked at once: most hold a few files, which a
  // batch would only delay. So are the first files of one whose size is
  // not known.
  if (serial != lastSerial) {
    lastSerial = serial;
    offeredInARow = 0;
    handAllOn = namesLeft + 1 >= WorthAThread();
  }
  if (++offeredInARow < WorthAThread() && !handAllOn) return 1;
  size_t pathSize = strlen(path) + 1;
  size_t nameSize = strlen(name) + 1;
  // A path this long is made at once, as one too deep for a batch.
  if (pathSize + nameSize > kBatchText) return 1;
  if (filling != nullptr &&
      (filling->serial != serial || filling->textUsed + pathSize + nameSize > kBatchText)) {
    HandOn(filling, filling->count >= WorthAThread());
    filling = nullptr;
  }
  if (filling == nullptr) filling = NewBatch(dirFd, serial, namesLeft);
  if (filling == nullptr) return 1;
  Item& item = filling->items[filling->count++];
  item.tag = tag;
  item.path = Store(filling, path, pathSize);
  item.name = Store(filling, name, nameSize);
  item.error = 0;
  if (filling->count >= filling->limit) {
    HandOn(filling, 1);
    filling = nullptr;
  }
  return 0;
}

void FinishUnlinks(DeletionFailed failed, void* context) {
  // The last names go to the threads like any batch, unless they are too
  // few to wake one for.
  if (filling != nullptr) {
    HandOn(filling, filling->count >= WorthAThread());
    filling = nullptr;
  }
  // While the threads finish the oldest, the newest that none has taken
  // are unlinked here rather than waited for.
  while (Batch* batch = TakeBack()) UnlinkHere(batch);
  // What the callback is given for a file that stays: its search may have
  // ended, and its view ends with its batch.
  FindRecord handedOn;
  StoreHandedOn(&handedOn);
  // Taken off the list first: a callback may hand on or collect again.
  Batch* batch = oldest;
  oldest = nullptr;
  newest = nullptr;
  while (batch != nullptr) {
    Batch* next = batch->next;
    WaitFinished(batch);
    for (int i = 0; i < batch->count && batch->failures != 0; ++i) {
      const Item& item = batch->items[i];
      if (item.error == 0) continue;
      NoteFailure(item.error);
      failed(context, batch->text + item.path, &handedOn, item.tag, item.error);
    }
    Retire(batch);
    batch = next;
  }
}
