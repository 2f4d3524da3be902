#include "platform/posix/entries/unlink_pool.h"

#include <errno.h>

#include <pthread.h>
#include <signal.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>

#include "platform/posix/console/progress.h"
#include "platform/posix/entries/attribute_views.h"
#include "platform/posix/entries/search_table.h"
#include "platform/posix/grow_array.h"
#include "platform/posix/names/descriptors.h"
#include "platform/posix/names/host_failure.h"
#include "platform/posix/system_calls.h"

namespace {

// At least this many threads where unlinks sleep, each waiting on the
// device (a file system that discards a file's blocks as it goes): those
// waits overlap, and a thread asleep needs no CPU.
const long kLeastWaitingThreads = 4;
const int kBatchNames = 64;
// Where unlinks sleep every batch is this small, so that more threads share
// a directory's waits out in turn.
const int kLeastBatchNames = 8;
// Fewer names than this are not worth waking a thread for where unlinks
// are quick: a directory with fewer is unlinked at once, as are the first
// of one whose size is not known. Where unlinks sleep every one is worth it.
const int kWorthAThread = 16;
const size_t kBatchText = 4096;
// A stack for a loop of unlinkat calls; the default would reserve 8 MB.
const size_t kThreadStack = 64 * 1024;
// Batches alive at once, each with a descriptor: a few for each thread,
// fewer under a tighter limit, and deleting at once below the least.
const int kBatchesPerThread = 4;
const int kLeastBatches = 10;
// The most threads unlinking in one directory at once.
const int kThreadsToADirectory = 2;
// Directories with something on its way between two collections; beyond
// them the walk waits and removes at once.
const int kMaxHolders = 4096;

struct Batch;

// A directory that something handed on is inside of: its own files, or
// the removal of a subdirectory.
struct Holder {
  Holder* parent;  // the directory holding it, once its removal is handed on
  Holder* made;    // the next made since the last collection
  // Under the lock: its batches and subdirectories' removals not finished,
  // and one more while the walk is in it.
  int pending;
  // Under the lock: how many unlink its batches now (TakeFirst); the
  // walk's thread, waiting, may be one more.
  int busy;
  Batch* removal;  // under the lock: its own removal, once handed on
  unsigned below;  // what the failures inside it returned, at the collection
};

struct Item {
  unsigned long tag;
  uint16_t path;  // offsets in the batch's text
  uint16_t name;
  int error;  // set by whoever unlinks: 0, or why the entry stays
};

struct Batch {
  Batch* next;     // the next handed on, until collected
  Batch* queued;   // the next waiting for a thread
  Holder* holder;  // whose files these are; for a removal, the directory removed
  int dirFd;       // a duplicate of the checked directory's descriptor (a removal's parent)
  unsigned serial;
  int count;
  size_t textUsed;
  int removal;  // one directory's removal: never queued
  dev_t dev;    // a removal's directory as it was checked
  ino_t ino;
  int local;     // kept for the walk's thread, never queued
  int taken;     // under the lock: off the queue, being unlinked
  int finished;  // under the lock: every item's result is in
  int failures;
  int limit;  // the most names it takes
  Item items[kBatchNames];
  char text[kBatchText];  // each item's path and name, NUL-terminated
};

// Not decided; deleting at once; gathering names, no thread needed yet;
// threads running; gathering, but no thread could be started.
enum State { kNotStarted, kAtOnce, kGathering, kThreaded, kUnthreaded };

// All the pool's state. Plain C objects without destructors: the threads
// may still wait on them while exit runs.
struct Pool {
  pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
  pthread_cond_t workWaiting = PTHREAD_COND_INITIALIZER;
  pthread_cond_t batchFinished = PTHREAD_COND_INITIALIZER;
  Batch* queueHead = nullptr;  // under the lock
  Batch* queueTail = nullptr;
  int queuedBatches = 0;  // under the lock
  int idleThreads = 0;    // under the lock: waiting for work

  // The walk's thread alone touches the rest.
  State state = kNotStarted;
  long threadsWanted = 0;
  long threadsRunning = 0;
  long mostThreads = 0;
  int noMoreThreads = 0;  // one could not be made: try no more
  // The last batch of a fair size a thread unlinked slept in most of its
  // unlinks: told by the threads as they go.
  std::atomic<int> unlinksSleep{0};
  int maxBatches = 0;  // alive at once: filling, queued, under way or uncollected
  int liveBatches = 0;
  Batch* oldest = nullptr;  // handed on, in order, until collected
  Batch* newest = nullptr;
  Batch* filling = nullptr;  // being filled, not yet handed on
  Batch* spare = nullptr;    // one freed batch kept for the next
  unsigned lastSerial = 0;   // the search of the last file offered
  int offeredInARow = 0;     // files offered in a row from that search
  int handAllOn = 0;         // that directory's files all go to the pool
  // The holder of each walk level's directory while the walk is in it.
  Holder** open = nullptr;
  size_t openCapacity = 0;
  Holder* made = nullptr;  // every holder since the last collection
  int holders = 0;
};

Pool pool;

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

// Removes a removal batch's directory, now that nothing inside it is on its
// way, if its name still holds the directory that was checked. One gone
// is no failure; whatever took its name is not this walk's, and stays,
// which is one.
void Remove(Batch* batch) {
  Item& item = batch->items[0];
  const char* name = batch->text + item.name;
  struct stat st;
  item.error = 0;
  if (SysFstatat(batch->dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) item.error = errno;
  } else if (st.st_dev != batch->dev || st.st_ino != batch->ino) {
    item.error = S_ISDIR(st.st_mode) ? EEXIST : ENOTDIR;
  } else if (SysUnlinkat(batch->dirFd, name, AT_REMOVEDIR) == 0) {
    NoteEntryGone();
  } else if (errno != ENOENT) {
    item.error = errno;
  }
  batch->failures = item.error != 0;
}

// Drops one of what `holder` waits for; the last one out of a directory
// whose removal was handed on removes it, and so on upwards. Called and
// returns with the lock held, which it lets go around each removal.
void ReleaseLocked(Holder* holder) {
  while (holder != nullptr && --holder->pending == 0 && holder->removal != nullptr) {
    Batch* removal = holder->removal;
    removal->taken = 1;
    pthread_mutex_unlock(&pool.lock);
    Remove(removal);
    pthread_mutex_lock(&pool.lock);
    removal->finished = 1;
    holder = holder->parent;
  }
  pthread_cond_broadcast(&pool.batchFinished);
}

// Marks a batch of files finished, and its directory no longer waiting for
// it; under the lock.
void FinishLocked(Batch* batch) {
  batch->finished = 1;
  ReleaseLocked(batch->holder);
}

// Takes `batch` off the queue for the calling thread; under the lock.
void Dequeue(Batch* batch) {
  Batch* before = nullptr;
  for (Batch* at = pool.queueHead; at != batch; at = at->queued) before = at;
  if (before != nullptr) {
    before->queued = batch->queued;
  } else {
    pool.queueHead = batch->queued;
  }
  if (pool.queueTail == batch) pool.queueTail = before;
  --pool.queuedBatches;
  batch->taken = 1;
  ++batch->holder->busy;
}

// Returns the first batch on the queue of a directory no thread is in,
// taken off it; else, where every waiting batch's directory has one, the
// first of a directory with only one (a large directory's unlinks gain
// from a second thread, whose path walks and frees overlap the first's,
// though they take the directory's lock in turn); else null. Under the
// lock.
Batch* TakeFirst() {
  for (int busy = 0; busy < kThreadsToADirectory; ++busy) {
    for (Batch* batch = pool.queueHead; batch != nullptr; batch = batch->queued) {
      if (batch->holder->busy == busy) {
        Dequeue(batch);
        return batch;
      }
    }
  }
  return nullptr;
}

// Returns how often the calling thread has slept of its own accord, or -1.
long TimesSlept() {
  struct rusage usage;
  return SysThreadUsage(&usage) == 0 ? usage.ru_nvcsw : -1;
}

void* Work(void*) {
  pthread_mutex_lock(&pool.lock);
  for (;;) {
    Batch* batch;
    while ((batch = TakeFirst()) == nullptr) {
      ++pool.idleThreads;
      pthread_cond_wait(&pool.workWaiting, &pool.lock);
      --pool.idleThreads;
    }
    pthread_mutex_unlock(&pool.lock);
    long before = TimesSlept();
    Unlink(batch);
    long after = TimesSlept();
    // Unknown counts as never: it makes no more threads.
    long slept = before >= 0 && after >= before ? after - before : 0;
    if (batch->count >= kLeastBatchNames) {
      pool.unlinksSleep.store(2 * slept >= batch->count, std::memory_order_relaxed);
    }
    pthread_mutex_lock(&pool.lock);
    --batch->holder->busy;
    FinishLocked(batch);
  }
  return nullptr;
}

// Returns the number of threads to start: one for each CPU zorv may run on
// but the walk's, none on one.
long ThreadsWanted() {
  long cpus = SysCpusAllowed();
  return cpus <= 1 ? 0 : cpus - 1;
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
  if (pool.state != kNotStarted) return pool.state == kGathering || pool.state == kThreaded;
  pool.state = kAtOnce;
  pool.threadsWanted = ThreadsWanted();
  if (pool.threadsWanted == 0) return 0;
  pool.mostThreads =
      pool.threadsWanted > kLeastWaitingThreads ? pool.threadsWanted : kLeastWaitingThreads;
  // Each batch alive holds one descriptor.
  int batches = static_cast<int>(kBatchesPerThread * pool.mostThreads + 2);
  while (batches >= kLeastBatches && !ClaimDescriptors(batches)) batches /= 2;
  if (batches < kLeastBatches) return 0;
  pool.maxBatches = batches;
  pool.state = kGathering;
  return 1;
}

// Returns nonzero when the threads run, starting them the first time a
// batch is worth one: a process with threads makes every system call of
// the walk a little dearer, which a tree of small directories would pay
// for nothing. Where none can be started, every batch is unlinked by the
// walk's thread.
int ThreadsRun() {
  if (pool.state == kGathering) {
    pool.threadsRunning = StartThreads(pool.threadsWanted);
    pool.noMoreThreads = pool.threadsRunning < pool.threadsWanted;
    pool.state = pool.threadsRunning > 0 ? kThreaded : kUnthreaded;
  }
  return pool.state == kThreaded;
}

// Starts one more thread, up to the bound, where unlinks sleep: a batch
// that waits for a thread then waits on nothing but the thread.
void GrowWhereUnlinksSleep() {
  if (!pool.unlinksSleep.load(std::memory_order_relaxed) || pool.noMoreThreads ||
      pool.threadsRunning >= pool.mostThreads)
    return;
  if (StartThreads(1) == 1) {
    ++pool.threadsRunning;
  } else {
    pool.noMoreThreads = 1;
  }
}

// Returns the fewest names worth a thread.
int WorthAThread() { return pool.unlinksSleep.load(std::memory_order_relaxed) ? 1 : kWorthAThread; }

// Returns the holder of walk level `level`'s directory, made if need be,
// or null when there are too many or memory is short.
Holder* OpenHolder(int level) {
  size_t at = static_cast<size_t>(level);
  if (at < pool.openCapacity && pool.open[at] != nullptr) return pool.open[at];
  if (pool.holders >= kMaxHolders) return nullptr;
  size_t before = pool.openCapacity;
  void* grown = GrowArray(pool.open, &pool.openCapacity, at + 1, 64, sizeof(Holder*));
  if (grown == nullptr) return nullptr;
  pool.open = static_cast<Holder**>(grown);
  for (size_t i = before; i < pool.openCapacity; ++i) pool.open[i] = nullptr;
  Holder* holder = static_cast<Holder*>(calloc(1, sizeof(Holder)));
  if (holder == nullptr) return nullptr;
  // The walk is in it until its removal is handed on.
  holder->pending = 1;
  holder->made = pool.made;
  pool.made = holder;
  ++pool.holders;
  pool.open[at] = holder;
  return holder;
}

// Takes back the newest batch on the queue, for the walk's thread to
// unlink rather than wait; returns it, or null when none waits. In a large
// directory the walk is then a second unlinker beside its thread.
Batch* TakeBack() {
  pthread_mutex_lock(&pool.lock);
  Batch* found = pool.queueTail;
  if (found != nullptr) Dequeue(found);
  pthread_mutex_unlock(&pool.lock);
  return found;
}

// Unlinks a batch in the walk's thread: one taken off the queue, or one
// kept for it.
void UnlinkHere(Batch* batch) {
  Unlink(batch);
  pthread_mutex_lock(&pool.lock);
  if (batch->taken) --batch->holder->busy;
  FinishLocked(batch);
  pthread_mutex_unlock(&pool.lock);
}

// Waits until the batch's results are in; one no thread has taken yet is
// unlinked here rather than waited for.
void WaitFinished(Batch* batch) {
  pthread_mutex_lock(&pool.lock);
  // Making room may have unlinked it here already; a batch kept for the
  // walk was never on the queue.
  if (batch->finished) {
    pthread_mutex_unlock(&pool.lock);
    return;
  }
  if (batch->local) {
    pthread_mutex_unlock(&pool.lock);
    UnlinkHere(batch);
    return;
  }
  if (!batch->removal && !batch->taken) {
    Dequeue(batch);
    pthread_mutex_unlock(&pool.lock);
    UnlinkHere(batch);
    return;
  }
  while (!batch->finished) pthread_cond_wait(&pool.batchFinished, &pool.lock);
  pthread_mutex_unlock(&pool.lock);
}

// Lists the batch for collection; with `queue`, hands it to the threads,
// else it is unlinked here when it is collected. A removal is only listed.
void HandOn(Batch* batch, int queue) {
  batch->next = nullptr;
  if (pool.newest != nullptr) {
    pool.newest->next = batch;
  } else {
    pool.oldest = batch;
  }
  pool.newest = batch;
  batch->queued = nullptr;
  if (batch->removal) return;
  batch->local = !queue || !ThreadsRun();
  if (batch->local) return;
  pthread_mutex_lock(&pool.lock);
  if (pool.queueTail != nullptr) {
    pool.queueTail->queued = batch;
  } else {
    pool.queueHead = batch;
  }
  pool.queueTail = batch;
  int unattended = ++pool.queuedBatches > pool.idleThreads;
  pthread_cond_signal(&pool.workWaiting);
  pthread_mutex_unlock(&pool.lock);
  if (unattended) GrowWhereUnlinksSleep();
}

// Forgets zorv's views of the names a finished batch was handed, unlinked
// or not (one that stays has its attribute written back, which ends its
// view), closes its descriptor and frees it.
void Retire(Batch* batch) {
  struct stat dir;
  if (!batch->removal && HaveViews() && SysFstat(batch->dirFd, &dir) == 0) {
    for (int i = 0; i < batch->count; ++i) ForgetView(dir, batch->text + batch->items[i].name);
  }
  SysClose(batch->dirFd);
  --pool.liveBatches;
  if (pool.spare == nullptr) {
    pool.spare = batch;
  } else {
    free(batch);
  }
}

// Takes `batch` off the list of those handed on.
void Unlist(Batch* batch) {
  Batch* before = nullptr;
  for (Batch* at = pool.oldest; at != batch; at = at->next) before = at;
  if (before != nullptr) {
    before->next = batch->next;
  } else {
    pool.oldest = batch->next;
  }
  if (pool.newest == batch) pool.newest = before;
}

// Returns the oldest batch that finished without a failure, or null.
Batch* FinishedCleanly() {
  Batch* found = nullptr;
  pthread_mutex_lock(&pool.lock);
  for (Batch* batch = pool.oldest; batch != nullptr && found == nullptr; batch = batch->next) {
    if (batch->finished && batch->failures == 0) found = batch;
  }
  pthread_mutex_unlock(&pool.lock);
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
  for (Batch* batch = pool.oldest; batch != nullptr && done == nullptr; batch = batch->next) {
    WaitFinished(batch);
    if (batch->failures == 0) done = batch;
  }
  if (done == nullptr) return 0;
  Unlist(done);
  Retire(done);
  return 1;
}

// Returns a new, empty batch for the directory `dirFd` of `holder`, or null.
Batch* NewBatch(int dirFd, unsigned serial, Holder* holder) {
  if (pool.liveBatches == pool.maxBatches && !MakeRoom()) return nullptr;
  Batch* batch = pool.spare;
  if (batch == nullptr) batch = static_cast<Batch*>(malloc(sizeof(Batch)));
  if (batch == nullptr) return nullptr;
  pool.spare = nullptr;
  // Not through NewDescriptor: making room there could close the very
  // descriptor duplicated here. The claim left room for this one.
  batch->dirFd = SysDupfd(dirFd);
  if (batch->dirFd < 0) {
    pool.spare = batch;
    return nullptr;
  }
  batch->holder = holder;
  batch->serial = serial;
  batch->count = 0;
  batch->textUsed = 0;
  batch->removal = 0;
  batch->local = 0;
  batch->taken = 0;
  batch->finished = 0;
  batch->failures = 0;
  batch->limit = pool.unlinksSleep.load(std::memory_order_relaxed) ? kLeastBatchNames : kBatchNames;
  ++pool.liveBatches;
  // Its directory waits for it.
  pthread_mutex_lock(&pool.lock);
  ++holder->pending;
  pthread_mutex_unlock(&pool.lock);
  return batch;
}

// Copies `text` into the batch's text; returns its offset.
uint16_t Store(Batch* batch, const char* text, size_t size) {
  size_t at = batch->textUsed;
  memcpy(batch->text + at, text, size);
  batch->textUsed += size;
  return static_cast<uint16_t>(at);
}

// Adds the item `name` (`path` to report it by) to `batch`.
void AddItem(Batch* batch, const char* path, size_t pathSize, const char* name, size_t nameSize,
             unsigned long tag) {
  Item& item = batch->items[batch->count++];
  item.tag = tag;
  item.path = Store(batch, path, pathSize);
  item.name = Store(batch, name, nameSize);
  item.error = 0;
}

// Hands the batch being filled on.
void HandOnFilling() {
  if (pool.filling == nullptr) return;
  // Where threads run, every batch goes to them, so that no directory's
  // removal waits for the walk to collect it.
  HandOn(pool.filling, pool.state == kThreaded || pool.filling->count >= WorthAThread());
  pool.filling = nullptr;
}

}  // namespace

int HandOnUnlink(int dirFd, unsigned serial, const char* path, const char* name, long namesLeft,
                 unsigned long tag) {
  if (!Working()) return 1;
  // A small directory is unlinked at once: most hold a few files, which a
  // batch would only delay. So are the first files of one whose size is
  // not known.
  if (serial != pool.lastSerial) {
    pool.lastSerial = serial;
    pool.offeredInARow = 0;
    pool.handAllOn = namesLeft + 1 >= WorthAThread();
  }
  if (++pool.offeredInARow < WorthAThread() && !pool.handAllOn) return 1;
  size_t pathSize = strlen(path) + 1;
  size_t nameSize = strlen(name) + 1;
  // A path this long is made at once, as one too deep for a batch.
  if (pathSize + nameSize > kBatchText) return 1;
  Holder* holder = OpenHolder(TagHolder(tag));
  if (holder == nullptr) return 1;
  Batch* filling = pool.filling;
  if (filling != nullptr && (filling->serial != serial || filling->holder != holder ||
                             filling->textUsed + pathSize + nameSize > kBatchText)) {
    HandOnFilling();
  }
  if (pool.filling == nullptr) pool.filling = NewBatch(dirFd, serial, holder);
  if (pool.filling == nullptr) return 1;
  AddItem(pool.filling, path, pathSize, name, nameSize, tag);
  if (pool.filling->count >= pool.filling->limit) {
    HandOn(pool.filling, 1);
    pool.filling = nullptr;
  }
  return 0;
}

int RemovalsGoOn() {
  return (pool.state == kThreaded || pool.state == kGathering) && pool.liveBatches > 0;
}

int HandOnRemoval(int parentFd, const struct stat& dir, const char* path, const char* name,
                  unsigned long tag) {
  if (!RemovalsGoOn()) return 1;
  size_t pathSize = strlen(path) + 1;
  size_t nameSize = strlen(name) + 1;
  if (pathSize + nameSize > kBatchText) return 1;
  int level = TagHolder(tag) + 1;
  Holder* parent = OpenHolder(level - 1);
  Holder* holder = parent != nullptr ? OpenHolder(level) : nullptr;
  if (holder == nullptr) return 1;
  // Whatever was offered before it is listed before it, so that failures
  // are told in the walk's order: its own files, and its parent's before
  // it that still fill a batch. They go to the threads, which start here
  // if no batch of theirs has yet; where none can, the walk waits and
  // removes it.
  HandOnFilling();
  if (!ThreadsRun()) return 1;
  Batch* batch = NewBatch(parentFd, 0, parent);
  if (batch == nullptr) return 1;
  batch->removal = 1;
  batch->holder = holder;
  batch->dev = dir.st_dev;
  batch->ino = dir.st_ino;
  AddItem(batch, path, pathSize, name, nameSize, tag);
  HandOn(batch, 0);
  pool.open[level] = nullptr;
  // The walk leaves it: whoever finishes the last thing in it removes it,
  // the walk's thread itself when nothing is left.
  pthread_mutex_lock(&pool.lock);
  holder->parent = parent;
  holder->removal = batch;
  ReleaseLocked(holder);
  pthread_mutex_unlock(&pool.lock);
  return 0;
}

void FinishUnlinks(DeletionFailed failed, void* context) {
  HandOnFilling();
  // While the threads finish the oldest, the newest that none has taken
  // are unlinked here rather than waited for.
  while (Batch* batch = TakeBack()) UnlinkHere(batch);
  // What the callback is given for an entry that stays: its search may
  // have ended, and its view ends with its batch.
  FindRecord handedOn;
  StoreHandedOn(&handedOn);
  // Taken off the lists first: a callback may hand on or collect again.
  Batch* batch = pool.oldest;
  pool.oldest = nullptr;
  pool.newest = nullptr;
  Holder* made = pool.made;
  pool.made = nullptr;
  pool.holders = 0;
  if (pool.open != nullptr) memset(pool.open, 0, pool.openCapacity * sizeof(Holder*));
  while (batch != nullptr) {
    Batch* next = batch->next;
    WaitFinished(batch);
    for (int i = 0; i < batch->count && batch->failures != 0; ++i) {
      const Item& item = batch->items[i];
      if (item.error == 0) continue;
      // A removal's marks go to the directory holding it, a file's to its
      // own; where that one was handed on too, to its removal's call.
      Holder* holder = batch->removal ? batch->holder->parent : batch->holder;
      HandedOnFailure failure = {batch->text + item.path,
                                 &handedOn,
                                 item.tag,
                                 item.error,
                                 batch->removal ? batch->holder->below : 0,
                                 holder->removal == nullptr};
      NoteFailure(item.error);
      unsigned marks = failed(context, failure);
      if (!failure.holderOpen) holder->below |= marks;
    }
    Retire(batch);
    batch = next;
  }
  while (made != nullptr) {
    Holder* next = made->made;
    free(made);
    made = next;
  }
}
