#include "tests/fuzz/containment_check.h"

#include <stdio.h>
#include <stdlib.h>

#include "platform/dos/entry_name.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/status_check.h"
#include "tests/support/run_zorv.h"

namespace fuzz {
namespace {

using memvol::MemoryVolume;
using memvol::Service;
using memvol::ServiceCall;

struct Named {
  int node;
  bool root;
};

// Returns the directories the arguments can name, resolved the way DOS
// would resolve what the user typed. Generous on purpose: every token of
// every non-option argument, with or without one trailing backslash.
std::vector<Named> NamedDirectories(const MemoryVolume& before,
                                    const std::vector<std::string>& args) {
  std::vector<Named> named;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i].empty() || args[i][0] == '/') continue;
    for (std::string token : ListTokens(args[i])) {
      if (token.empty()) continue;
      // One trailing backslash goes, unless it is a double-byte character's
      // second byte.
      if (token.size() > 2 && before.SplitPath(token).back().empty()) token.pop_back();
      // The walk searches a bare drive from its root, whatever its current
      // directory.
      if (token.size() == 2) token += '\\';
      int node = before.Resolve(token);
      if (node >= 0) named.push_back({node, before.nodes[node].parent < 0});
    }
  }
  return named;
}

bool IsMutation(const ServiceCall& call) {
  return call.service == Service::kDeleteFile || call.service == Service::kRemoveDirectory ||
         call.service == Service::kSetAttributes;
}

bool IsBelow(const MemoryVolume& before, int node, int ancestor) {
  for (int at = node; at >= 0; at = before.nodes[at].parent) {
    if (at == ancestor) return true;
  }
  return false;
}

// Returns the drives whose question was answered Y or y before call `limit`
// of the log.
std::vector<char> ConfirmedDrives(const MemoryVolume& before, const std::vector<ServiceCall>& calls,
                                  size_t limit) {
  static const char kQuestionStart[] = "\n\aドライブ ";
  std::vector<char> confirmed;
  for (size_t i = 0; i + 1 < limit; ++i) {
    if (calls[i].service != Service::kWriteText || calls[i].path != kQuestionStart) continue;
    if (calls[i + 1].service != Service::kWritePath) continue;
    size_t answer = i + 2;
    while (answer < limit && calls[answer].service != Service::kReadKeyEcho) ++answer;
    if (answer >= limit) continue;
    int key = calls[answer].result;
    int node = before.Resolve(calls[i + 1].path);
    if ((key == 'y' || key == 'Y') && node >= 0) confirmed.push_back(before.nodes[node].drive);
  }
  return confirmed;
}

// Returns the path of `node` as its names spell it, for messages.
std::string PathOf(const MemoryVolume& v, int node) {
  std::string path;
  for (int at = node; v.nodes[at].parent >= 0; at = v.nodes[at].parent) {
    path = "\\" + v.nodes[at].name + path;
  }
  return std::string(1, v.nodes[node].drive) + ":" + path;
}

// Returns the entries of `v` whose names DOS's search passes over, and the
// subdirectory entries whose cluster is another directory's.
std::vector<int> DamagedNodes(const MemoryVolume& v) {
  std::vector<int> damaged;
  for (size_t id = 0; id < v.nodes.size(); ++id) {
    const MemoryVolume::Node& node = v.nodes[id];
    if (!node.alive || node.parent < 0) continue;
    if (node.contentsOf >= 0 || node.name.find('\0') != std::string::npos ||
        !NamesItsEntry(node.name.c_str(), node.attributes)) {
      damaged.push_back(static_cast<int>(id));
    }
  }
  return damaged;
}

// Returns a description of the first damaged entry that changed though
// the command line did not name it, or of a change below one that nothing
// named reaches; else an empty string.
std::string CheckDamagedEntries(const MemoryVolume& before, const MemoryVolume& after,
                                const std::vector<Named>& named) {
  for (int damaged : DamagedNodes(before)) {
    bool isNamed = false;
    bool namedBelow = false;
    for (const Named& dir : named) {
      if (dir.node == damaged) isNamed = true;
      if (IsBelow(before, dir.node, damaged)) namedBelow = true;
    }
    if (isNamed) continue;
    for (size_t id = 0; id < before.nodes.size(); ++id) {
      const MemoryVolume::Node& was = before.nodes[id];
      if (!was.alive || !IsBelow(before, static_cast<int>(id), damaged)) continue;
      if (namedBelow && static_cast<int>(id) != damaged) continue;
      const MemoryVolume::Node& now = after.nodes[id];
      if (!now.alive || now.attributes != was.attributes) {
        return "changed a damaged entry or what it holds: " + PathOf(before, static_cast<int>(id));
      }
    }
  }
  return "";
}

}  // namespace

std::string CheckContainment(const MemoryVolume& before, const MemoryVolume& after,
                             const std::vector<std::string>& args) {
  std::vector<Named> named = NamedDirectories(before, args);
  std::string damage = CheckDamagedEntries(before, after, named);
  if (!damage.empty()) return damage;
  const std::vector<ServiceCall>& calls = after.Calls();
  for (size_t i = 0; i < calls.size(); ++i) {
    if (!IsMutation(calls[i])) continue;
    // A path that did not exist before the run names nothing to protect.
    int node = before.Resolve(calls[i].path);
    if (node < 0) continue;
    bool inside = false;
    bool onlyBelowRoot = true;
    for (const Named& dir : named) {
      if (!IsBelow(before, node, dir.node)) continue;
      inside = true;
      if (!dir.root) onlyBelowRoot = false;
    }
    if (!inside) return "changed outside the named directories: " + calls[i].Text();
    if (!onlyBelowRoot || calls[i].result != 0) continue;
    bool confirmed = false;
    for (char drive : ConfirmedDrives(before, calls, i)) {
      if (drive == before.nodes[node].drive) confirmed = true;
    }
    if (!confirmed) return "changed below a drive root without its question: " + calls[i].Text();
  }
  return "";
}

void RunContained(const std::vector<std::string>& args) {
  memvol::MemoryVolume& volume = memvol::Volume();
  memvol::MemoryVolume before = volume;
  memvol::RunResult result = memvol::RunZorv(args);
  std::string violation = CheckContainment(before, volume, args);
  if (violation.empty()) violation = CheckStatus(before, volume, args, result);
  if (!violation.empty()) {
    fprintf(stderr, "%s\n", violation.c_str());
    abort();
  }
  // Nothing the input built stays held: with as many frees as mallocs,
  // libFuzzer skips its own leak search of this large process.
  volume.Reset();
}

}  // namespace fuzz
