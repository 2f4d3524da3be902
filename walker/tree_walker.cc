#include "walker/tree_walker.h"

#include <stdlib.h>
#include <string.h>

#include "walker/dir_finder.h"
#include "walker/name_bytes.h"
#include "walker/owned_string.h"
#include "walker/token_splitter.h"

TreeWalker::TreeWalker() : dirs(nullptr), dirCount(0), patternCount(0) {}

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
    patterns[patternCount] = CopyString(token);
    ++patternCount;
  }
  return 1;
}

// Returns the number of tokens in `spec`.
static int CountTokens(const char* spec) {
  TokenSplitter splitter(spec, kListDelimiters);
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
  TokenSplitter splitter(spec, kListDelimiters);
  while (dirCount < count) {
    char* token = splitter.Next();
    if (token[1] != ':') return 0;
    if (EndsWithBackslash(token)) token[strlen(token) - 1] = '\0';
    RaiseAsciiLetters(token);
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

// Only the search's own entries for this directory and its parent; on a
// host, names such as ".git" are real directories to walk.
static int IsDotEntry(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

void TreeWalker::Walk(const char* dir) {
  size_t dirLength = strlen(dir);
  // A backslash, the longest name the platform returns, and the NUL.
  char* path = AllocateOrExit(dirLength + 1 + kMaxNameLength + 1);
  memcpy(path, dir, dirLength);
  path[dirLength] = '\\';
  char* namePart = path + dirLength + 1;
  DirFinder finder(dir, kSearchAttributes, "*.*");
  for (;;) {
    if (KeyWaiting()) OnKey(ReadKey());
    FindRecord* entry = finder.Next();
    if (entry == nullptr) break;
    // The record's name is NUL-terminated within its field; copy no more.
    size_t nameLength = strnlen(entry->name, sizeof entry->name - 1);
    memcpy(namePart, entry->name, nameLength);
    namePart[nameLength] = '\0';
    if (entry->attribute & kAttrDirectory) {
      if (IsDotEntry(namePart)) continue;
      OnEnterDirectory(path, entry);
      Walk(path);
      OnLeaveDirectory(path, entry);
    } else if (Matches(namePart)) {
      OnFile(path, entry);
    } else {
      OnOtherFile(path, entry);
    }
  }
  free(path);
}

int TreeWalker::Matches(const char* name) {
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
