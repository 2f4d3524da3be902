/*
 * Turns the walker's callbacks into lines of text that a test can compare with the lines it
 * expects. The file, directory and stray-dot hooks go through Record, which appends to `hooks` and
 * then runs the callback. The key and match-all hooks append directly, so they never start it.
 */
#include "tests/support/recording_walker.h"

#include <stdio.h>

namespace memvol {

RecordingWalker::RecordingWalker() {}
RecordingWalker::~RecordingWalker() {}

std::vector<std::string> RecordingWalker::Directories() const {
  return std::vector<std::string>(dirs, dirs + dirCount);
}

std::vector<std::string> RecordingWalker::Patterns() const {
  return std::vector<std::string>(patterns, patterns + patternCount);
}

int RecordingWalker::RefuseMatchAll() {
  hooks.push_back("RefuseMatchAll");
  return refuseMatchAll;
}

void RecordingWalker::Record(std::string line, const FindRecord* entry) {
  // The file hooks pass null here, so `showEntries` changes only directory lines: attribute 0x10
  // on an entry B adds " | B 10".
  if (entry != nullptr && showEntries) {
    char attribute[8];
    snprintf(attribute, sizeof attribute, " %02X", entry->attribute);
    line += std::string(" | ") + entry->name + attribute;
  }
  hooks.push_back(line);
  if (afterHook) afterHook(*this);
}

void RecordingWalker::OnFile(const char* path, FindRecord*) {
  Record(std::string("OnFile ") + path, nullptr);
}

void RecordingWalker::OnOtherFile(const char* path, FindRecord*) {
  Record(std::string("OnOtherFile ") + path, nullptr);
}

void RecordingWalker::OnEnterDirectory(const char* path, FindRecord* entry) {
  Record(std::string("OnEnterDirectory ") + path, entry);
}

void RecordingWalker::OnLeaveDirectory(const char* path, FindRecord* entry) {
  Record(std::string("OnLeaveDirectory ") + path, entry);
}

void RecordingWalker::OnKey(int key) {
  char text[16];
  snprintf(text, sizeof text, "OnKey %02X", static_cast<unsigned>(key));
  hooks.push_back(text);
}

void RecordingWalker::OnStrayDots(const char* dir) {
  Record(std::string("OnStrayDots ") + dir, nullptr);
}

void RecordingWalker::OnNothingFound(const char* dir, int result) {
  // The parentheses make the right side a std::string first; `dir + " "` would add two pointers
  // and not compile.
  nothingFound.push_back(dir + (" " + std::to_string(result)));
}

}  // namespace memvol
