// Directory search through functions 4Eh and 4Fh. DOS writes each match
// into the disk transfer area, so every call points the DTA at the
// caller's record and puts the previous DTA back: each level of a
// recursive walk keeps its own search state. Names that would not name
// their own entry (platform/dos/entry_name.h) reach the walk empty: it
// never touches them, so they stay, and it knows they do.
#include <stddef.h>
#include <stdint.h>

#include "platform/dos/dos_call.h"
#include "platform/dos/entry_name.h"
#include "platform/dos/runtime.h"
#include "platform/dos_services.h"

static_assert(sizeof(FindRecord) == 43, "FindRecord must be the DOS find record");
static_assert(offsetof(FindRecord, attribute) == 21, "attribute byte at offset 21");
static_assert(offsetof(FindRecord, name) == 30, "name at offset 30");

namespace {

// The DTA may live outside the data segment (at start-up it is PSP:0080h),
// so both halves are kept.
struct FarAddress {
  uint16_t segment;
  uint16_t offset;
};

FarAddress GetTransferArea() {
  FarAddress dta;
  uint16_t segment;
  uint16_t offset;
  // Function 2Fh returns ES:BX; ES is the program's data segment elsewhere.
  asm volatile(
      "pushw %%es\n\t"
      "int $0x21\n\t"
      "mov %%es, %%ax\n\t"
      "popw %%es"
      : "=a"(segment), "=b"(offset)
      : "a"(static_cast<uint16_t>(0x2F00))
      : "memory", "cc");
  dta.segment = segment;
  dta.offset = offset;
  return dta;
}

void SetTransferArea(FarAddress dta) {
  // Function 1Ah takes DS:DX; DS is the data segment again afterwards.
  asm volatile(
      "pushw %%ds\n\t"
      "mov %%bx, %%ds\n\t"
      "int $0x21\n\t"
      "popw %%ds"
      :
      : "a"(static_cast<uint16_t>(0x1A00)), "d"(dta.offset), "b"(dta.segment)
      : "memory", "cc");
}

// Runs `r` with the DTA at `record`; returns the carry flag.
int SearchInto(FindRecord* record, DosRegisters* r) {
  FarAddress previous = GetTransferArea();
  FarAddress own = {DataSegment(), static_cast<uint16_t>(reinterpret_cast<uintptr_t>(record))};
  SetTransferArea(own);
  int carry = CallDos(r);
  SetTransferArea(previous);
  return carry;
}

// Returns 1 when the record's name is NUL-terminated within its field and
// names the entry the record describes.
int NamesOwnEntry(const FindRecord* record) {
  for (unsigned i = 0; i < sizeof record->name; ++i) {
    if (record->name[i] == '\0') return NamesItsEntry(record->name, record->attribute);
  }
  return 0;
}

// Returns FindFirst's or FindNext's result for a search that returned
// `carry` into `record` by `r`: 0, or DOS's error code, which tells "nothing
// matches" (02h, 12h) from "no such directory" (03h) for the walk. A name
// that does not name its entry is emptied: the walk then knows an entry
// stays there that no path can reach, and never touches it.
int SearchResult(int carry, const DosRegisters& r, FindRecord* record) {
  if (carry) {
    uint16_t error = static_cast<uint16_t>(r.ax);
    return error != 0 ? error : kNoMoreFiles;
  }
  if (!NamesOwnEntry(record)) record->name[0] = '\0';
  return 0;
}

}  // namespace

int FindFirst(const char* spec, unsigned attributes, FindRecord* record) {
  DosRegisters r = {0x4E00, 0, attributes, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(spec)),
                    0,      0};
  return SearchResult(SearchInto(record, &r), r, record);
}

int FindNext(FindRecord* record) {
  DosRegisters r = {0x4F00, 0, 0, 0, 0, 0};
  return SearchResult(SearchInto(record, &r), r, record);
}
