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

  // Removes one file (isDirectory 0) or emptied subdirectory (1).
  void RemoveEntry(const char* path, FindRecord* entry, int isDirectory);

  // Returns 1 when something that was to be deleted stayed because of a
  // failure, for the exit status.
  int Failed() const { return failed; }

  int16_t removeSubdirs;  // 0 with /s: subdirectories stay, emptied
  int16_t unconditional;  // 1 with /m or after the answer M: never ask
  int16_t removeTop;      // 0 with /r: the listed directories stay

 private:
  // Returns 1 when the file may go: asked and answered Y or M, or nothing
  // to ask. The answer C ends the program.
  int ConfirmProtectedFile(const char* path, unsigned attr);
  // Returns 1 when listed directory `index` names a drive root.
  int IsRootListed(int index) const { return rootListed[index]; }

  uint8_t* rootListed;  // one byte per listed directory: 1 for a drive root
                        // (asked about, never removed)
  int16_t failed;
};

#endif  // ZORV_DELETER_TREE_DELETER_H_
