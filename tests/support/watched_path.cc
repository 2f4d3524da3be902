#include "tests/support/watched_path.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

namespace {

PathWatch watched = {nullptr, nullptr, nullptr};
// The buffer's bytes at the last look, its NUL included. Made on first
// use: the runner forks its runs before static constructors are done.
std::string& Seen() {
  static std::string seen;
  return seen;
}

}  // namespace

void WatchPath(const PathWatch& watch) {
  watched = watch;
  Seen().clear();
}

void UnwatchPath(char* const* text) {
  if (watched.text != text) return;
  watched = PathWatch{nullptr, nullptr, nullptr};
  Seen().clear();
}

namespace memvol {

void LookAtWatchedPath(const char* path) {
  if (watched.text == nullptr || path != *watched.text) return;
  std::string& seen = Seen();
  std::string now(path, strlen(path) + 1);
  if (now.size() != *watched.length + 1) {
    fprintf(stderr, "watched path: length %zu kept for \"%s\"\n", *watched.length, path);
    abort();
  }
  // With the NULs compared too, a path that grew or shrank unrecorded
  // differs inside the range as well.
  size_t kept = *watched.writtenFrom;
  if (kept > seen.size()) kept = seen.size();
  if (kept > now.size()) kept = now.size();
  if (now.compare(0, kept, seen, 0, kept) != 0) {
    fprintf(stderr, "watched path: \"%s\" became \"%s\", written from %zu only\n", seen.c_str(),
            path, *watched.writtenFrom);
    abort();
  }
  seen = now;
  *watched.writtenFrom = kNothingWritten;
}

const PathWatch* WatchedPath() { return watched.text != nullptr ? &watched : nullptr; }

}  // namespace memvol
