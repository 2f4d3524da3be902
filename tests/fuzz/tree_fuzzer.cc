// Runs zorv on a volume, faults and keys all taken from the fuzzer's bytes,
// and checks that every change stays inside the named directories and that
// a named drive root is emptied only after its question.
//
// Input: a flags byte, then NUL-separated fields: the tree (lines of
// "PATH [RHSA]", a directory ending in a backslash), the faults (one per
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

void InjectFaults(memvol::MemoryVolume& v, const std::string& lines) {
  size_t start = 0;
  while (start < lines.size()) {
    size_t end = lines.find('\n', start);
    if (end == std::string::npos) end = lines.size();
    std::string line = lines.substr(start, end - start);
    start = end + 1;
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
  if (!v.Build(input.fields[0])) return 0;
  InjectFaults(v, input.fields[1]);
  if (input.flags & 2) {
    v.TypeKeys(input.fields[2]);
  } else {
    v.AnswerKeys(input.fields[2]);
  }
  fuzz::RunContained(args);
  return 0;
}
