// Runs zorv on a fixed in-memory volume with an argument vector and a key
// script taken from the fuzzer's bytes, and checks that every change stays
// inside the named directories and that a named drive root is emptied only
// after its question.
//
// Input: a flags byte, then NUL-separated fields: the keys, then the
// arguments. Flags: bit 0 Shift-JIS lead bytes, bit 1 keys typed ahead
// (else each answers a read as it comes), bit 2 C:'s current directory is
// C:\B.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "tests/fuzz/containment_check.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/support/memory_volume.h"
#include "tests/support/run_zorv.h"

namespace {

const char kTree[] =
    "C:\\A\\F1.TXT R\n"
    "C:\\A\\F2.TXT H\n"
    "C:\\A\\SUB\\G.SYS S\n"
    "C:\\A\\SUB\\DEEP\\ H\n"
    "C:\\A\\SUB\\DEEP\\X.TXT RHS\n"
    "C:\\A\\\x83\x43\\I.TXT\n"
    "C:\\B\\X.TXT\n"
    "C:\\B\\.HID\\Y.TXT\n"
    "C:\\KEEP\\K.TXT R\n"
    "C:\\ROOT.TXT\n"
    "D:\\T\\U.TXT\n"
    "D:\\V.TXT A\n";

// Entries only a damaged volume holds, which no run may touch: each would
// name something else if it were joined to its directory.
const struct {
  const char* dir;
  const char* name;
  unsigned attributes;
} kDamaged[] = {
    {"C:\\A\\SUB", "...", 0x10},    {"C:\\A\\SUB\\DEEP", "..\\..\\..\\KEEP\\K.TXT", 0x20},
    {"C:\\A", "\\..", 0x10},        {"C:\\B", "x.txt", 0x20},
    {"C:\\B", "../ROOT.TXT", 0x20}, {"C:\\A", "SUB\\G.SYS", 0x20},
};

// 表 (95h 5Ch) ends in a backslash byte: a name only with lead bytes.
const char kDoubleByteTree[] = "C:\\A\\\x95\x5c\\J.TXT\n";

const size_t kMaxFields = 13;  // the keys and up to 12 arguments

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FuzzInput input = fuzz::SplitInput(data, size, 1, kMaxFields);
  std::vector<std::string> args{"ZORV"};
  args.insert(args.end(), input.fields.begin() + 1, input.fields.end());
  // No arguments shows the usage screen; nothing to check there.
  if (args.size() < 2) return 0;

  memvol::MemoryVolume& v = memvol::Volume();
  v.Reset();
  if (!v.Build(kTree)) abort();
  for (const auto& entry : kDamaged) {
    int id = v.AddDamagedEntry(entry.dir, entry.name, entry.attributes);
    if (id < 0) abort();
    if (entry.attributes & 0x10) v.AddChild(id, "IN.TXT", 0x20);
  }
  if (input.flags & 1) {
    v.UseShiftJisLeadBytes();
    if (!v.Build(kDoubleByteTree)) abort();
  }
  if ((input.flags & 4) && !v.SetCurrentDirectory("C:\\B")) abort();
  if (input.flags & 2) {
    v.TypeKeys(input.fields[0]);
  } else {
    v.AnswerKeys(input.fields[0]);
  }
  fuzz::RunContained(args);
  return 0;
}
