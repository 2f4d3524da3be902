// A TreeWalker that records every hook call and shows its stored lists, so
// tests can see the walker's own behaviour without the deleter's policy.
#ifndef ZORV_TESTS_SUPPORT_RECORDING_WALKER_H_
#define ZORV_TESTS_SUPPORT_RECORDING_WALKER_H_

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
};

}  // namespace memvol

#endif  // ZORV_TESTS_SUPPORT_RECORDING_WALKER_H_
