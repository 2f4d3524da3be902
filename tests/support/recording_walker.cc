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

void RecordingWalker::OnFile(const char* path, FindRecord*) {
  hooks.push_back(std::string("OnFile ") + path);
}

void RecordingWalker::OnOtherFile(const char* path, FindRecord*) {
  hooks.push_back(std::string("OnOtherFile ") + path);
}

void RecordingWalker::OnEnterDirectory(const char* path, FindRecord*) {
  hooks.push_back(std::string("OnEnterDirectory ") + path);
}

void RecordingWalker::OnLeaveDirectory(const char* path, FindRecord*) {
  hooks.push_back(std::string("OnLeaveDirectory ") + path);
}

void RecordingWalker::OnKey(int key) {
  char text[16];
  snprintf(text, sizeof text, "OnKey %02X", static_cast<unsigned>(key));
  hooks.push_back(text);
}

}  // namespace memvol
