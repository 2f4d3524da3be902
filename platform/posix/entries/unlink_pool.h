// Unlinks and directory removals made by threads of their own while the
// walk goes on. Each was decided, every check made, before it is handed
// on; the pool only makes unlinkat(dirFd, name, 0) on a duplicate of the
// directory descriptor the checks used, kept open until the result is in,
// and a directory's unlinkat(parentFd, name, AT_REMOVEDIR) once everything
// handed on from inside it is gone, after a look that the name still
// holds the directory that was checked.
//
// The files of a directory go in batches, and one thread at a time takes a
// directory's batches, so that the threads never wait on each other for a
// directory's lock: they spread over directories, one thread for each CPU
// zorv may run on but the walk's. A directory's removal is made by the
// thread (or the walk) that finishes the last thing in it, so the walk
// never waits for a directory it has left. A directory of a few files is
// unlinked at once, and the threads start when a directory first fills a
// batch: a tree of small directories runs as if they did not exist. On one
// CPU, under a tight descriptor limit and where no thread can be made,
// every unlink is made at once. Where the threads' unlinks sleep (each
// waits on the device, as where a file's blocks are discarded as it goes),
// batches are smaller and a few more threads may start.
//
// A signal that ends zorv ends the pool's threads with it: an unlink under
// way in the kernel completes or not, those still waiting in a batch are
// never made. Either way each one was decided before it was handed on, so
// an ending signal leaves no more and no less than one at the same moment
// of a run that deletes at once.
#ifndef ZORV_PLATFORM_POSIX_ENTRIES_UNLINK_POOL_H_
#define ZORV_PLATFORM_POSIX_ENTRIES_UNLINK_POOL_H_

#include <sys/stat.h>

#include "platform/dos_services.h"

// Hands on the unlink of entry `name` of the directory `dirFd`, which the
// search numbered `serial` holds, to be reported as `path` with `tag`
// should it fail; about `namesLeft` names follow it in the search (-1: not
// known). Returns 0 when it was handed on; nonzero when it was not (no
// pool, no room, no descriptor) and nothing was done.
int HandOnUnlink(int dirFd, unsigned serial, const char* path, const char* name, long namesLeft,
                 unsigned long tag);

// Returns nonzero when a directory's removal may be handed on now: the
// threads run and something is on its way.
int RemovalsGoOn();

// Hands on the removal of the directory `name` of the directory `parentFd`
// (`dir` its look), whose walk has ended, to be made once everything
// handed on from inside it is gone, and reported as `path` with `tag`
// should it fail. Returns 0 when it was handed on; nonzero when it was not
// and nothing was done.
int HandOnRemoval(int parentFd, const struct stat& dir, const char* path, const char* name,
                  unsigned long tag);

// Waits for everything handed on, then calls `failed` with `context` for
// each that failed (the entry still there), in the order they were handed
// on, with a record that says so (IsHandedOn): a file's view in zorv
// (attribute_views.h) ends with its batch, as writing its attribute back
// would end it. A name already gone counts as unlinked.
void FinishUnlinks(DeletionFailed failed, void* context);

#endif  // ZORV_PLATFORM_POSIX_ENTRIES_UNLINK_POOL_H_
