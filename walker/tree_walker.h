// TreeWalker holds a list of directories and a list of name patterns, walks
// each directory and everything below it and reports every file and
// subdirectory to virtual hooks. It decides nothing about the entries;
// subclasses do. The walk keeps its levels on the heap and one shared path,
// so any depth costs memory in proportion to the path and no stack.
#ifndef ZORV_WALKER_TREE_WALKER_H_
#define ZORV_WALKER_TREE_WALKER_H_

#include <stdint.h>

#include "platform/dos_services.h"
#include "walker/characters.h"
#include "walker/path_buffer.h"
#include "walker/walk_stack.h"

class DirFinder;

const int kMaxPatterns = 150;
const int kMaxPatternLength = 14;
const char* const kListDelimiters = ";, ";

// Returns the bytes the directory list `spec` splits at: kListDelimiters,
// or, where each word is one directory (OneDirectoryPerWord), only the
// byte the words were joined with, which no word holds and which the list
// begins with; it is then kept in `own` (two bytes). Inline, so that DOS's
// constant set stays a constant to the splitter.
inline const char* DirectoryDelimiters(const char* spec, char* own) {
  if (!OneDirectoryPerWord()) return kListDelimiters;
  own[0] = spec[0];
  own[1] = '\0';
  return own;
}

class TreeWalker {
 public:
  TreeWalker();
  // Not virtual: objects are destroyed by their exact type.
  ~TreeWalker();

  // Slot 0. Stores the patterns of `spec`; returns 1, or 0 for an empty
  // list, a pattern longer than kMaxPatternLength, or a match-all pattern
  // that RefuseMatchAll refuses.
  virtual int SetPatterns(const char* spec);
  // Slot 1. Stores every directory of `spec` (split at the bytes
  // DirectoryDelimiters gives), a trailing backslash removed,
  // spelt as SpellListedPath gives it; returns 1, or 0 for an empty list or
  // any token without a colon as its second byte.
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
  // Called when the search of `dir` returned no entry at all, with
  // FindFirst's result: kNoMoreFiles or kFileNotFound when it searched and
  // nothing matched, kPathNotFound when `dir` is missing, anything else when
  // it could not be searched. `dir`'s level is the deepest open one.
  virtual void OnNothingFound(const char* dir, int result);
  // Called for an entry of `dir` that the search could not name (an empty
  // name): it is never walked or touched.
  virtual void OnUnnamable(const char* dir, FindRecord* entry);
  // Called instead of OnLeaveDirectory for a directory `dir` whose search
  // proved it no directory (see Walk): it was not walked and must not be
  // removed. `dir`'s level is the deepest open one.
  virtual void OnNotADirectory(const char* dir);
  // Called instead of OnLeaveDirectory for a directory `dir` whose search
  // returned a "." or ".." where none belongs (see Walk): a damaged
  // directory, which must not be removed. Its walk stopped there: the
  // entry and every one after it were not walked. `dir`'s level is the
  // deepest open one.
  virtual void OnStrayDots(const char* dir);

  // Walks `dir` and everything below it, contents before their directory.
  // Returns the marks (LevelMarks) `dir`'s own level held at the end, or
  // kWalkedDamaged when `dir` proved no directory or held a stray "." or
  // "..". A damaged disk can hold a subdirectory entry whose clusters are
  // the root's or an open level's, so a subdirectory, and a listed
  // directory that is not a drive root, is walked only when its search
  // returns "." and ".." first and the platform numbers it neither as a
  // root nor as a directory already open. A "." or ".." anywhere else (in
  // a root anywhere, unless the platform numbers no directories and the
  // root lists both first, as DOSBox's folder mounts do) is what a
  // directory shows where its chain runs on into a directory's first
  // cluster, its own included: from there on nothing is its own for
  // certain, so its walk stops at that entry and leaves the search
  // unfinished (a chain that loops back would never end).
  unsigned Walk(const char* dir);
  // Returns 1 when `name` matches any stored pattern, else 0.
  int Matches(const char* name);

 protected:
  // Marks a subclass keeps per open directory of the walk (bits of
  // kLevelMarkBits, 0 when a level opens). Level 0 is the listed directory
  // and LevelCount() - 1 the deepest: during OnEnterDirectory and
  // OnLeaveDirectory that is the directory `path` names, during OnFile and
  // OnOtherFile the one holding the file. Returns the count of open levels.
  int LevelCount() const { return levels.Depth(); }
  // Returns the marks of open level `index` (below LevelCount()).
  unsigned LevelMarks(int index) const { return levels.At(index)->flags & kLevelMarkBits; }
  // Sets the marks of open level `index`; bits outside kLevelMarkBits are ignored.
  void SetLevelMarks(int index, unsigned marks);

  char** dirs;  // dirCount owned strings, as many as the list names
  int dirCount;
  char* patterns[kMaxPatterns];
  int16_t patternCount;

 private:
  TreeWalker(const TreeWalker&) = delete;
  TreeWalker& operator=(const TreeWalker&) = delete;

  // How the first fetch of a level went (Opening), or how a level ends
  // damaged (kNoDirectory, kStrayDots).
  enum Opened { kGoOn, kFetchNext, kNoDirectory, kStrayDots };
  // Returns how the search that level `deepest` has just started, whose
  // first record is `*entry` (null: it found nothing), reads: kFetchNext
  // when its "." and ".." were read (the second fetch here), kGoOn when
  // `*entry` is to be walked as it is (a drive root's entry, or the end),
  // kNoDirectory when it is no directory's, kStrayDots for a drive root
  // whose "." was followed by no "..".
  Opened Opening(int deepest, FindRecord** entry, DirFinder* finder);
  // Returns nonzero when the platform numbers the directory whose search
  // filled `record` neither as a root nor as any open level above `deepest`.
  int NumberedAsNew(int deepest, const FindRecord* record);
  // Reads the search of level `deepest` to its end, unless it has ended,
  // then reports the level as no directory.
  void LeaveNoDirectory(int deepest, DirFinder* finder, int searchEnded);
  // Ends level `deepest`, damaged as `how` says (kNoDirectory: as
  // LeaveNoDirectory; kStrayDots: its search stopped at a stray "." or
  // ".."), without leaving it as a directory. Returns 1 when it is the
  // listed directory's, whose walk then ends; else closes it.
  int LeaveDamaged(int deepest, Opened how, DirFinder* finder, int searchEnded);
  // Polls the keyboard, then returns level `deepest`'s next entry.
  FindRecord* Fetch(int deepest, DirFinder* finder);
  // Polls the keyboard, then returns the next entry of the level whose
  // entry `finder` returned last, while no other level has fetched since.
  FindRecord* FetchAgain(DirFinder* finder);

  // Opens a level for the path as it is: the deepest level's path (its
  // first `parentLength` bytes) followed by "\name", with room for its
  // entries' names.
  void OpenLevel(size_t parentLength);
  // Closes the deepest level and cuts the path back to its parent's.
  void CloseLevel();

  PathBuffer path;
  WalkStack levels;
  int16_t matchesEveryName;  // 1 once the pattern "*" is stored
};

// Returned by Walk for a listed directory that proved no directory or held
// a stray "." or "..": reported, and never to be removed.
const unsigned kWalkedDamaged = 0x100;

// Returns 1 when the listed directory `dir` names a drive root: a bare drive
// (C:) searches its root; any other spelling of a root (C:\., C:\TMP\..)
// counts only as the platform resolves it. A name that still ends in a
// backslash is searched as it is and matches nothing.
int NamesDriveRoot(const char* dir);

// Returns 1 when `name` matches `pattern` by the walker's rules: "?" is any
// one byte, "*" runs to the first occurrence of the byte after it, with no
// backtracking.
int MatchesPattern(const char* pattern, const char* name);

#endif  // ZORV_WALKER_TREE_WALKER_H_
