// TreeDeleter is the walker whose hooks delete what the walk finds: files,
// then each emptied subdirectory, then each listed directory. It makes
// protected entries normal first and puts the attributes back when a removal
// fails, asks before protected files, guards whole drives and honours the
// quit key.
#ifndef ZORV_DELETER_TREE_DELETER_H_
#define ZORV_DELETER_TREE_DELETER_H_

#include <stdint.h>

#include "walker/tree_walker.h"

class TreeDeleter : public TreeWalker {
 public:
  TreeDeleter();
  ~TreeDeleter();

  // Slot 1. The walker's parsing, then the drive question for every listed
  // directory that names a drive root, all before anything is deleted.
  // Returns 0 when the walker refused the list; a refused drive ends the
  // program.
  int SetDirectories(const char* spec) override;
  // Slot 2. Walks each listed directory and removes it unless /r or it is a
  // drive root. A listed directory that cannot be removed ends the run.
  void Run() override;
  void OnFile(const char* path, FindRecord* entry) override;
  void OnLeaveDirectory(const char* path, FindRecord* entry) override;
  // Slot 8. Q or q ends the program; every other key is dropped.
  void OnKey(int key) override;
  // Notes why a directory's search found nothing, for when it then stays.
  void OnNothingFound(const char* dir, int result) override;
  // An entry no path can name stays: reported, and a failure.
  void OnUnnamable(const char* dir, FindRecord* entry) override;
  // A damaged entry that is no directory stays, never entered or removed:
  // reported, and a failure.
  void OnNotADirectory(const char* dir) override;
  // A directory holding a stray "." or ".." stays with what its walk did
  // not reach, never removed: reported, and a failure.
  void OnStrayDots(const char* dir) override;

  // Removes one file (isDirectory 0) or emptied subdirectory (1), inside a
  // walk: what stays is noted in the walk's level marks.
  void RemoveEntry(const char* path, FindRecord* entry, int isDirectory);

  // Returns 1 when something below a listed directory stayed that the user
  // did not choose to keep, or a listed directory was missing or left
  // untouched, for the exit status.
  int Failed() const { return failed; }

  int16_t removeSubdirs;  // 0 with /s: subdirectories stay, emptied
  int16_t unconditional;  // 1 with /m or after the answer M: never ask
  int16_t removeTop;      // 0 with /r: the listed directories stay

 private:
  // Returns 1 when the file may go: asked and answered Y or M, or nothing
  // to ask; 0 when the answer keeps it; -1 when the end of input answered,
  // which keeps it too but is nobody's choice. The answer C ends the
  // program.
  int ConfirmProtectedFile(const char* path, unsigned attr);
  // Returns 1 when listed directory `index` names a drive root.
  int IsRootListed(int index) const { return listed[index] & kListedRoot; }
  // Removes listed directory `index` after its walk, which left its level
  // with `marks`, unless it is kept. Returns 0 when it stays and so ends
  // the run.
  int FinishListed(int index, unsigned marks);
  // Accounts for directory `path` staying, its walk's level marks `marks`;
  // `chosen` is 1 when it is kept by an option, else `reason` is why its
  // removal failed. Reports the cause unless it was reported below. Returns
  // the marks its parent level gains.
  unsigned DirectoryStays(const char* path, unsigned marks, int chosen, int reason);
  // Listed directory `path` stays after a failed removal or attribute query.
  void ListedStays(const char* path, unsigned marks, int reason);
  // Reports every listed directory from `index` on as never reached.
  void ReportNotReached(int index);
  // Says on standard output that `path` failed (`text`), says why on
  // standard error (`cause`, with the system's reason `reason`, taken
  // before anything else is done: writing could fail on its own), and
  // counts it.
  void ReportFailureFor(const char* path, const char* text, int cause, int reason);
  // The one place that knows deletions may still be on their way: waits for
  // those handed on and accounts for each that failed as RemoveEntry
  // accounts for one that fails at once, in the order they were handed on.
  // Called before anything is written or asked, before the run ends, and
  // before a directory that held them goes, so both streams read as if
  // every deletion were made at once. Returns the marks the listed
  // directory's level gains when its walk has ended (during a walk, 0).
  unsigned Settle();
  // FinishDeletions' callback; `context` is a Collection.
  static unsigned DeletionFailedAt(void* context, const HandedOnFailure& failure);
  // Hands on the removal of subdirectory `path` (`entry`), whose walk has
  // just ended, where nothing needs doing or saying before it; returns 1
  // when it did.
  int RemoveSubdirectorySoon(const char* path, FindRecord* entry);
  // RemoveEntry for a file with a protected bit, out of line, so that
  // OnFile, which every file goes through, saves none of the registers the
  // question needs.
  __attribute__((noinline)) void RemoveProtectedFile(const char* path, FindRecord* entry);
  // Accounts for file `path`, which the deepest open level's search
  // returned as `entry`, staying after its deletion failed for `reason`:
  // reported, and its attribute byte put back. Out of line: the two ways to
  // delete a file share it, and it is rare.
  __attribute__((noinline)) void FileNotDeleted(const char* path, const FindRecord* entry,
                                                int reason);
  // Adds `marks` to those of open level `index`.
  void MarkLevel(int index, unsigned marks);
  // Accounts for the deepest open level, directory `dir`, staying damaged
  // for `cause`: reported, a failure, and its parent then stays. Out of
  // line: the hooks for each kind of damage share it.
  __attribute__((noinline)) void DamagedStays(const char* dir, int cause);

  // One byte per listed directory: kListedRoot for a drive root (asked
  // about, never removed), kListedExisted for a directory there when the
  // run began.
  static const uint8_t kListedRoot = 1;
  static const uint8_t kListedExisted = 2;
  uint8_t* listed;
  int16_t failed;
  // Why the last directory whose search could not start found nothing; read
  // when that directory's walk ends, before any other search.
  int pendingReason;
};

#endif  // ZORV_DELETER_TREE_DELETER_H_
