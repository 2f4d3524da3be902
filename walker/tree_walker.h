// TreeWalker holds a list of directories and a list of name patterns, walks
// each directory recursively and reports every file and subdirectory to
// virtual hooks. It decides nothing about the entries; subclasses do.
#ifndef ZORV_WALKER_TREE_WALKER_H_
#define ZORV_WALKER_TREE_WALKER_H_

#include <stdint.h>

#include "platform/dos_services.h"

const int kMaxPatterns = 150;
const int kMaxPatternLength = 14;
const char* const kListDelimiters = ";, ";

class TreeWalker {
 public:
  TreeWalker();
  // Not virtual: objects are destroyed by their exact type.
  ~TreeWalker();

  // Slot 0. Stores the patterns of `spec`; returns 1, or 0 for an empty
  // list, a pattern longer than kMaxPatternLength, or a match-all pattern
  // that RefuseMatchAll refuses.
  virtual int SetPatterns(const char* spec);
  // Slot 1. Stores every directory of `spec`, upper case, a trailing
  // backslash removed; returns 1, or 0 for an empty list or any token
  // without a colon as its second byte.
  virtual int SetDirectories(const char* spec);
  // Slot 2. Walks every listed directory in order.
  virtual void Run();
  // Slot 3. Returns nonzero to refuse the patterns "*" and "*.*".
  virtual int RefuseMatchAll();
  // Slots 4 to 8. `path` and `entry` are valid only during the call.
  virtual void OnFile(const char* path, FindRecord* entry);
  virtual void OnOtherFile(const char* path, FindRecord* entry);
  virtual void OnEnterDirectory(const char* path, FindRecord* entry);
  virtual void OnLeaveDirectory(const char* path, FindRecord* entry);
  virtual void OnKey(int key);

  // Walks `dir` and everything below it, contents before their directory.
  void Walk(const char* dir);
  // Returns 1 when `name` matches any stored pattern, else 0.
  int Matches(const char* name);

 protected:
  char** dirs;  // dirCount owned strings, as many as the list names
  int dirCount;
  char* patterns[kMaxPatterns];
  int16_t patternCount;

 private:
  TreeWalker(const TreeWalker&) = delete;
  TreeWalker& operator=(const TreeWalker&) = delete;
};

// Returns 1 when `name` matches `pattern` by the walker's rules: "?" is any
// one byte, "*" runs to the first occurrence of the byte after it, with no
// backtracking.
int MatchesPattern(const char* pattern, const char* name);

#endif  // ZORV_WALKER_TREE_WALKER_H_
