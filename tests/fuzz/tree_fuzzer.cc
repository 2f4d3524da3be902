// Runs zorv on a volume, faults and keys all taken from the fuzzer's bytes,
// and checks that every change stays inside the named directories and that
// a named drive root is emptied only after its question.
//
// Input: a flags byte, then NUL-separated fields: the tree (lines of
// "PATH [RHSA]", a directory ending in a backslash; a line "!D<dir>|<name>"
// or "!F<dir>|<name>" puts a directory or a file of that exact, perhaps
// damaged, name into <dir>; "!R<dir>|<name>" and "!U<dir>|<name>" put a
// subdirectory entry there whose cluster is the root's or <dir>'s own), the
// faults (one per
// line: a service byte, then a path; no path fails every call), the keys,
// then the arguments. Flags: bit 0 Shift-JIS lead bytes, bit 1 keys typed
// ahead (else each answers a read as it comes).
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "tests/fuzz/containment_check.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/support/memory_volume.h"
#include "tests/support/run_zorv.h"

namespace {

using memvol::Service;

const size_t kMaxFields = 11;  // tree, faults, keys and up to 8 arguments

// Not the drive-root lookup: no platform fails to resolve a path that its
// search then walks.
const Service kFaultable[] = {
    Service::kFindFirst,     Service::kFindNext,        Service::kGetAttributes,
    Service::kSetAttributes, Service::kRemoveDirectory, Service::kDeleteFile,
};

// Builds the tree field: ordinary lines through Build, then the damaged
// entries. Returns false when the volume cannot hold the tree.
bool BuildTree(memvol::MemoryVolume& v, const std::string& lines) {
  std::string ordinary;
  std::vector<std::string> damaged;
  for (const std::string& line : fuzz::Lines(lines)) {
    if (line.size() > 1 && line[0] == '!') {
      damaged.push_back(line);
    } else {
      ordinary += line + "\n";
    }
  }
  if (!v.Build(ordinary)) return false;
  for (const std::string& line : damaged) {
    size_t bar = line.find('|');
    if (bar == std::string::npos || bar + 1 == line.size()) return false;
    std::string dir = line.substr(2, bar - 2);
    if (line[1] == 'R' || line[1] == 'U') {
      std::string target = line[1] == 'R' ? dir.substr(0, 2) + "\\" : dir;
      if (v.AddCrossLinkedDirectory(dir, line.substr(bar + 1), target) < 0) return false;
      continue;
    }
    bool isDirectory = line[1] == 'D';
    int id = v.AddDamagedEntry(line.substr(2, bar - 2), line.substr(bar + 1),
                               isDirectory ? 0x10u : 0x20u);
    if (id < 0) return false;
    // Something inside, so a walk that entered it would show.
    if (isDirectory) v.AddChild(id, "IN.TXT", 0x21);
  }
  return true;
}

void InjectFaults(memvol::MemoryVolume& v, const std::string& lines) {
  for (const std::string& line : fuzz::Lines(lines)) {
    if (line.empty()) continue;
    Service service = kFaultable[static_cast<unsigned char>(line[0]) %
                                 (sizeof kFaultable / sizeof kFaultable[0])];
    if (line.size() == 1) {
      v.FailAll(service);
    } else {
      v.FailOn(service, line.substr(1));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FuzzInput input = fuzz::SplitInput(data, size, 3, kMaxFields);
  std::vector<std::string> args{"ZORV"};
  args.insert(args.end(), input.fields.begin() + 3, input.fields.end());
  if (args.size() < 2) return 0;

  memvol::MemoryVolume& v = memvol::Volume();
  v.Reset();
  if (input.flags & 1) v.UseShiftJisLeadBytes();
  // A tree the volume cannot hold is no input for zorv.
  if (!BuildTree(v, input.fields[0])) return 0;
  InjectFaults(v, input.fields[1]);
  if (input.flags & 2) {
    v.TypeKeys(input.fields[2]);
  } else {
    v.AnswerKeys(input.fields[2]);
  }
  fuzz::RunContained(args);
  return 0;
}
