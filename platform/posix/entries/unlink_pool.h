// File unlinks made by a few threads of their own while the walk goes on.
// Each unlink was decided, every check made, before it is handed on; the
// pool only makes unlinkat(dirFd, name, 0) on a duplicate of the directory
// descriptor the checks used, kept open until the result is in. Names are
// gathered in small batches, one directory each, and only a few batches
// are alive at once, so the pool's memory stays a few tens of KB.
//
// A directory of a few files is unlinked at once, and the threads start
// when a directory first fills a batch: a tree of small directories runs as
// if they did not exist. A larger one is handed on from its first file, in
// batches that shrink towards its end so that the threads and the walk
// finish it about together. On one CPU, under a tight descriptor limit and
// where no thread can be made, every unlink is made at once. Where the
// threads' unlinks sleep (each waits on the device, as where a file's
// blocks are discarded as it goes), every file is handed on in smaller
// batches and a few more threads start while batches wait for one. The
// walk's thread unlinks a batch that no thread has taken rather than wait
// for it.
//
// A signal that ends zorv ends the pool's threads with it: an unlink under
// way in the kernel completes or not, those still waiting in a batch are
// never made. Either way each one was decided before it was handed on, so
// an ending signal leaves no more and no less than one at the same moment
// of a run that deletes at once.
#ifndef ZORV_PLATFORM_POSIX_ENTRIES_UNLINK_POOL_H_
#define ZORV_PLATFORM_POSIX_ENTRIES_UNLINK_POOL_H_

#include "platform/dos_services.h"

// Hands on the unlink of entry `name` of the directory `dirFd`, which the
// search numbered `serial` holds, to be reported as `path` with `tag`
// should it fail; about `namesLeft` names follow it in the search (-1: not
// known). Returns 0 when it was handed on; nonzero when it was not (no
// pool, no room, no descriptor) and nothing was done.
int HandOnUnlink(int dirFd, unsigned serial, const char* path, const char* name, long namesLeft,
                 unsigned long tag);

// Waits for every unlink handed on, then calls `failed` with `context` for
// each that failed (the file still there), in the order they were handed
// on, with a record that says so (IsHandedOn): the file's view in zorv
// (attribute_views.h) ends with its batch, as writing its attribute back
// would end it. A name already gone counts as unlinked.
void FinishUnlinks(DeletionFailed failed, void* context);

#endif  // ZORV_PLATFORM_POSIX_ENTRIES_UNLINK_POOL_H_
