#include "tests/fuzz/status_check.h"

#include <set>

#include "tests/fuzz/fuzz_input.h"

namespace fuzz {
namespace {

using memvol::MemoryVolume;
using memvol::Service;
using memvol::ServiceCall;

struct Options {
  bool keepSubdirs = false;
  bool keepTop = false;
};

Options OptionsOf(const std::vector<std::string>& args) {
  Options options;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i].size() < 2 || args[i][0] != '/') continue;
    if (args[i][1] == 's' || args[i][1] == 'S') options.keepSubdirs = true;
    if (args[i][1] == 'r' || args[i][1] == 'R') options.keepTop = true;
  }
  return options;
}

// Returns the directories the arguments name, as the core stores them: every
// token, less one trailing backslash; a bare drive is its root.
std::vector<int> ListedDirectories(const MemoryVolume& before,
                                   const std::vector<std::string>& args) {
  std::vector<int> listed;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i].empty() || args[i][0] == '/') continue;
    for (std::string token : ListTokens(args[i])) {
      if (token.empty()) continue;
      if (token.size() > 2 && before.SplitPath(token).back().empty()) token.pop_back();
      if (token.size() == 2) token += '\\';
      int node = before.Resolve(token);
      if (node >= 0) listed.push_back(node);
    }
  }
  return listed;
}

// Returns the files whose question was answered with anything but Y, M or C.
std::set<int> DeclinedFiles(const MemoryVolume& before, const std::vector<ServiceCall>& calls) {
  static const char kQuestion[] = "属性ですが削除しますか(Y/N/M/C)";
  std::set<int> declined;
  std::string path;
  for (size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].service == Service::kWritePath && calls[i].value == 1) path = calls[i].path;
    if (calls[i].service != Service::kWriteText || calls[i].path != kQuestion) continue;
    size_t answer = i + 1;
    while (answer < calls.size() && calls[answer].service != Service::kReadKeyEcho) ++answer;
    if (answer == calls.size()) continue;
    int key = calls[answer].result;
    bool goes = key == 'y' || key == 'Y' || key == 'm' || key == 'M' || key == 'c' || key == 'C';
    int node = before.Resolve(path);
    if (!goes && node >= 0) declined.insert(node);
  }
  return declined;
}

bool IsBelow(const MemoryVolume& before, int node, int ancestor) {
  for (int at = node; at >= 0; at = before.nodes[at].parent) {
    if (at == ancestor) return true;
  }
  return false;
}

// Returns the node's path in `volume`, for the message.
std::string PathOf(const MemoryVolume& volume, int node) {
  std::string path;
  for (int at = node; volume.nodes[at].parent >= 0; at = volume.nodes[at].parent) {
    path = "\\" + volume.nodes[at].name + path;
  }
  return std::string(1, volume.nodes[node].drive) + ":" + (path.empty() ? "\\" : path);
}

}  // namespace

std::string CheckStatus(const MemoryVolume& before, const MemoryVolume& after,
                        const std::vector<std::string>& args, const memvol::RunResult& result) {
  if (result.exited || result.status != 0) return "";
  // A FindNext fault ends a search the way its end does: no layer above the
  // platform can tell what it hid.
  for (const MemoryVolume::Fault& fault : after.faults) {
    if (fault.service == Service::kFindNext) return "";
  }
  Options options = OptionsOf(args);
  std::set<int> declined = DeclinedFiles(before, after.Calls());
  for (int top : ListedDirectories(before, args)) {
    bool isRoot = before.nodes[top].parent < 0;
    for (size_t node = 0; node < before.nodes.size(); ++node) {
      int id = static_cast<int>(node);
      if (!before.nodes[id].alive || !after.nodes[id].alive || !IsBelow(before, id, top)) continue;
      bool isDirectory = (before.nodes[id].attributes & 0x10) != 0;
      bool holdsKept = isDirectory && after.HasChildren(id);
      bool chosen;
      if (id == top) {
        chosen = isRoot || options.keepTop || holdsKept;
      } else if (isDirectory) {
        chosen = options.keepSubdirs || holdsKept;
      } else {
        chosen = declined.count(id) != 0;
      }
      if (!chosen) return "status 0, yet " + PathOf(before, id) + " stays unchosen";
    }
  }
  return "";
}

}  // namespace fuzz
