// A TreeWalker that records every hook call and shows its stored lists, so
// tests can see the walker's own behaviour without the deleter's policy.
#ifndef ZORV_TESTS_SUPPORT_RECORDING_WALKER_H_
#define ZORV_TESTS_SUPPORT_RECORDING_WALKER_H_

#include <functional>
#include <string>
#include <vector>

#include "walker/tree_walker.h"

namespace memvol {

class RecordingWalker : public TreeWalker {
 public:
  RecordingWalker();
  ~RecordingWalker();

  // Set nonzero to refuse the match-all patterns in SetPatterns.
  int refuseMatchAll = 0;
  // One line per hook: "OnFile C:\A\F", "OnKey 81" (the key in hex), ...
  std::vector<std::string> hooks;
  // Set to add the name and attribute (hex) of the record each directory
  // hook was given: "OnLeaveDirectory C:\A\B | B 10".
  bool showEntries = false;
  // When set, called after each file and directory hook is recorded (its line is the last
  // of `hooks`); it may read and set the level marks.
  std::function<void(RecordingWalker&)> afterHook;

  // "C:\NONE 3": the directory and result of each OnNothingFound, apart
  // from `hooks` so the order tests stay as they are.
  std::vector<std::string> nothingFound;

  using TreeWalker::LevelCount;
  using TreeWalker::LevelMarks;
  using TreeWalker::SetLevelMarks;

  // Returns the stored directories, in order.
  std::vector<std::string> Directories() const;
  // Returns the stored patterns, in order.
  std::vector<std::string> Patterns() const;

  int RefuseMatchAll() override;
  void OnFile(const char* path, FindRecord* entry) override;
  void OnOtherFile(const char* path, FindRecord* entry) override;
  void OnEnterDirectory(const char* path, FindRecord* entry) override;
  void OnLeaveDirectory(const char* path, FindRecord* entry) override;
  void OnKey(int key) override;
  void OnNothingFound(const char* dir, int result) override;
  // Recorded as "OnStrayDots C:\A", among the other hooks.
  void OnStrayDots(const char* dir) override;

 private:
  void Record(std::string line, const FindRecord* entry);
};

}  // namespace memvol

#endif  // ZORV_TESTS_SUPPORT_RECORDING_WALKER_H_
