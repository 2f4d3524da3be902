#include "walker/tree_walker.h"

#include <stdlib.h>
#include <string.h>

#include "walker/dir_finder.h"
#include "walker/owned_string.h"
#include "walker/token_splitter.h"

TreeWalker::TreeWalker() : dirs(nullptr), dirCount(0), patternCount(0), matchesEveryName(0) {}

TreeWalker::~TreeWalker() {
  for (int i = 0; i < dirCount; ++i) free(dirs[i]);
  free(dirs);
  for (int i = 0; i < patternCount; ++i) free(patterns[i]);
}

int TreeWalker::SetPatterns(const char* spec) {
  if (spec[0] == '\0') return 0;
  TokenSplitter splitter(spec, kListDelimiters);
  while (patternCount < kMaxPatterns) {
    char* token = splitter.Next();
    if (token == nullptr) break;
    if ((strcmp(token, "*") == 0 || strcmp(token, "*.*") == 0) && RefuseMatchAll()) return 0;
    if (strlen(token) > static_cast<size_t>(kMaxPatternLength)) return 0;
    RaiseAsciiLetters(token);
    // "*" matches every name at its first byte: Matches need not try a
    // pattern for each file.
    if (token[0] == '*' && token[1] == '\0') matchesEveryName = 1;
    patterns[patternCount] = CopyString(token);
    ++patternCount;
  }
  return 1;
}

// Returns the number of tokens in `spec`.
static int CountTokens(const char* spec) {
  char own[2];
  TokenSplitter splitter(spec, DirectoryDelimiters(spec, own));
  int count = 0;
  while (splitter.Next() != nullptr) ++count;
  return count;
}

int TreeWalker::SetDirectories(const char* spec) {
  if (spec[0] == '\0') return 0;
  // Every token counts: one left out would stay silently, and a bad one
  // anywhere refuses the whole list.
  int count = CountTokens(spec);
  dirs = reinterpret_cast<char**>(AllocateOrExit(sizeof(char*) * (count > 0 ? count : 1)));
  char own[2];
  TokenSplitter splitter(spec, DirectoryDelimiters(spec, own));
  while (dirCount < count) {
    char* token = splitter.Next();
    if (token[1] != ':') return 0;
    if (EndsWithBackslash(token)) token[strlen(token) - 1] = '\0';
    SpellListedPath(token);
    dirs[dirCount] = CopyString(token);
    ++dirCount;
  }
  return 1;
}

void TreeWalker::Run() {
  for (int i = 0; i < dirCount; ++i) Walk(dirs[i]);
}

int TreeWalker::RefuseMatchAll() { return 0; }
void TreeWalker::OnFile(const char*, FindRecord*) {}
void TreeWalker::OnOtherFile(const char*, FindRecord*) {}
void TreeWalker::OnEnterDirectory(const char*, FindRecord*) {}
void TreeWalker::OnLeaveDirectory(const char*, FindRecord*) {}
void TreeWalker::OnKey(int) {}
void TreeWalker::OnNothingFound(const char*, int) {}
void TreeWalker::OnUnnamable(const char*, FindRecord*) {}
void TreeWalker::OnNotADirectory(const char*) {}
void TreeWalker::OnStrayDots(const char*) {}

int NamesDriveRoot(const char* dir) {
  if (strlen(dir) == 2) return 1;
  if (EndsWithBackslash(dir)) return 0;
  return IsDriveRoot(dir) != 0;
}

// The names of a directory's own entries for itself and its parent; on a
// host, names such as ".git" are real directories to walk.
static int IsDotEntry(const char* name, size_t length) {
  return name[0] == '.' && (length == 1 || (length == 2 && name[1] == '.'));
}

// Returns nonzero when `entry` is the directory entry "." (`dots` 1) or
// ".." (`dots` 2).
static int IsDotsEntry(const FindRecord* entry, unsigned dots) {
  if (entry == nullptr || !(entry->attribute & kAttrDirectory)) return 0;
  const char* name = entry->name;
  return name[0] == '.' && name[dots] == '\0' && (dots == 1 || name[1] == '.');
}

void TreeWalker::SetLevelMarks(int index, unsigned marks) {
  WalkLevel* level = levels.At(index);
  level->flags = static_cast<uint8_t>((level->flags & ~kLevelMarkBits) | (marks & kLevelMarkBits));
}

// A level's path length is kept in 32 bits; a longer path could not be
// held in memory anyway.
static uint32_t LevelLength(size_t length) {
  if (length > 0xFFFFFFFFu) ExitOutOfMemory();
  return static_cast<uint32_t>(length);
}

void TreeWalker::OpenLevel(size_t parentLength) {
  unsigned end = (levels.At(levels.Depth() - 1)->flags & kLevelEndBits) >> kLevelEndShift;
  end = EndAfter(end, path.Text(), parentLength);
  WalkLevel* level = levels.Push();
  level->pathLength = LevelLength(path.Length());
  level->flags = static_cast<uint8_t>(end << kLevelEndShift);
  path.ReserveName();
}

void TreeWalker::CloseLevel() {
  levels.Pop();
  path.Truncate(levels.At(levels.Depth() - 1)->pathLength);
}

FindRecord* TreeWalker::Fetch(int deepest, DirFinder* finder) {
  if (KeyWaiting()) OnKey(ReadKey());
  return finder->Next(levels.At(deepest), deepest, &path);
}

FindRecord* TreeWalker::FetchAgain(DirFinder* finder) {
  if (KeyWaiting()) OnKey(ReadKey());
  return finder->Again();
}

int TreeWalker::NumberedAsNew(int deepest, const FindRecord* record) {
  unsigned number = SearchedDirectory(path.Text(), record->reserved);
  if (number == kDirectoryNotTold) return 1;
  if (number == kRootDirectory) return 0;
  for (int i = 0; i < deepest; ++i) {
    if (SearchedDirectory(path.Text(), levels.At(i)->search) == number) return 0;
  }
  return 1;
}

TreeWalker::Opened TreeWalker::Opening(int deepest, FindRecord** entry, DirFinder* finder) {
  FindRecord* first = *entry;
  if (first == nullptr) {
    // Every subdirectory holds "." and ".."; a listed directory that
    // searched nothing is the hooks' to judge.
    int searched = finder->EndResult() == kNoMoreFiles || finder->EndResult() == kFileNotFound;
    return deepest > 0 && searched ? kNoDirectory : kGoOn;
  }
  if (IsDotsEntry(first, 1) && NumberedAsNew(deepest, first)) {
    FindRecord* second = Fetch(deepest, finder);
    if (IsDotsEntry(second, 2)) return kFetchNext;
    *entry = second;
    // A root that is not numbered may list both, as a folder mount does,
    // or neither: a lone "." is a stray one.
    return deepest == 0 && NamesDriveRoot(path.Text()) ? kStrayDots : kNoDirectory;
  }
  // Only a root holds neither; one numbered as a root holds no "." at all,
  // and the walk finds it as any other stray one.
  if (deepest == 0 && NamesDriveRoot(path.Text())) return kGoOn;
  return kNoDirectory;
}

void TreeWalker::LeaveNoDirectory(int deepest, DirFinder* finder, int searchEnded) {
  // A host holds a search open until it ends.
  if (!searchEnded) {
    while (Fetch(deepest, finder) != nullptr) {
    }
  }
  OnNotADirectory(path.Text());
}

int TreeWalker::LeaveDamaged(int deepest, Opened how, DirFinder* finder, int searchEnded) {
  if (how == kNoDirectory) {
    LeaveNoDirectory(deepest, finder, searchEnded);
  } else {
    // The search stays where it stopped: the host, whose searches return
    // "." and ".." first and nowhere else, never gets here.
    OnStrayDots(path.Text());
  }
  if (deepest == 0) return 1;
  CloseLevel();
  return 0;
}

// One loop over an explicit stack of levels, polling the keyboard before
// every fetch, the one that ends a level included. A file's name is put
// after the shared path and taken back; a subdirectory's name is appended
// and stays while its level is open.
unsigned TreeWalker::Walk(const char* dir) {
  size_t dirLength = strlen(dir);
  path.Truncate(0);
  path.Append(dir, dirLength);
  path.ReserveName();
  WalkLevel* first = levels.Push();
  first->pathLength = LevelLength(dirLength);
  first->flags = static_cast<uint8_t>(EndAfter(0, dir, 0) << kLevelEndShift);
  DirFinder finder(kSearchAttributes, "*.*");
  unsigned result = 0;
  for (;;) {
    int deepest = levels.Depth() - 1;
    int opening = !(levels.At(deepest)->flags & kLevelSearching);
    FindRecord* entry = Fetch(deepest, &finder);
    if (opening) {
      Opened opened = Opening(deepest, &entry, &finder);
      if (opened == kFetchNext) continue;
      if (opened != kGoOn) {
        if (LeaveDamaged(deepest, opened, &finder, entry == nullptr)) {
          result = kWalkedDamaged;
          break;
        }
        continue;
      }
    }
    // The level's files one after another, with nothing to look up again
    // between them: the path is the level's and the record its search's.
    while (entry != nullptr && !(entry->attribute & kAttrDirectory)) {
      if (entry->name[0] == '\0') {
        OnUnnamable(path.Text(), entry);
      } else {
        size_t dirLength = path.Length();
        path.PutName(entry->name);
        if (Matches(path.Text() + dirLength + 1)) {
          OnFile(path.Text(), entry);
        } else {
          OnOtherFile(path.Text(), entry);
        }
        path.CutName(dirLength);
      }
      entry = FetchAgain(&finder);
    }
    if (entry == nullptr) {
      if (finder.EndResult() != 0) OnNothingFound(path.Text(), finder.EndResult());
      if (deepest == 0) break;
      // The parent's record returned this directory; its name follows the
      // parent's path and a backslash.
      size_t nameStart = levels.At(deepest - 1)->pathLength + 1;
      FindRecord* dirEntry = finder.Entry(levels.At(deepest - 1), deepest - 1,
                                          path.Text() + nameStart, path.Length() - nameStart);
      OnLeaveDirectory(path.Text(), dirEntry);
      finder.Keep(levels.At(deepest - 1));
      CloseLevel();
      continue;
    }
    if (entry->name[0] == '\0') {
      OnUnnamable(path.Text(), entry);
      continue;
    }
    // The record's name is NUL-terminated within its field; copy no more.
    size_t nameLength = strnlen(entry->name, sizeof entry->name - 1);
    // Past its first two entries, or in a root, a directory holds no "."
    // or "..": see Walk.
    if (IsDotEntry(entry->name, nameLength)) {
      if (LeaveDamaged(deepest, kStrayDots, &finder, 0)) {
        result = kWalkedDamaged;
        break;
      }
      continue;
    }
    size_t dirEnd = path.Length();
    path.AppendName(entry->name, nameLength);
    OpenLevel(dirEnd);
    OnEnterDirectory(path.Text(), entry);
    finder.Keep(levels.At(deepest));
  }
  if (result == 0) result = LevelMarks(0);
  levels.Pop();
  path.Truncate(0);
  return result;
}

int TreeWalker::Matches(const char* name) {
  if (matchesEveryName) return 1;
  for (int i = 0; i < patternCount; ++i) {
    if (MatchesPattern(patterns[i], name)) return 1;
  }
  return 0;
}

int MatchesPattern(const char* pattern, const char* name) {
  size_t p = 0;
  size_t n = 0;
  size_t positions = strlen(name) + 1;  // the NUL counts as a position
  while (n < positions) {
    char want = pattern[p];
    if (want == '?') {
      ++p;
      ++n;
    } else if (want == '\0') {
      return name[n] == '\0';
    } else if (want == '*') {
      if (pattern[p + 1] == '\0') return 1;
      if (name[n] == pattern[p + 1]) p += 2;
      ++n;
    } else if (name[n] == want) {
      ++p;
      ++n;
    } else {
      return 0;
    }
  }
  return 0;
}
