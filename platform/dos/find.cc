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
#include "platform/dos_services.h"

static_assert(sizeof(FindRecord) == 43, "FindRecord must be the DOS find record");
static_assert(offsetof(FindRecord, attribute) == 21, "attribute byte at offset 21");
static_assert(offsetof(FindRecord, name) == 30, "name at offset 30");
static_assert(sizeof(FindRecord::name) == 13, "an 8.3 name and its NUL");

namespace {

// Makes the search call `function` (4Eh with the mask `attributes` and
// `spec`, or 4Fh) with the DTA at `record`, and puts the DTA in use before
// back afterwards; it may lie outside the data segment (at start-up it is
// PSP:0080h), so both halves are kept. Returns FindFirst's or FindNext's
// result: 0, or DOS's error code, which tells "nothing matches" (02h, 12h)
// from "no such directory" (03h) for the walk. A name that does not name
// its entry is emptied: the walk then knows an entry stays there that no
// path can reach, and never touches it. One function for both calls, so
// the check of the name, made for every entry, is compiled into it.
int Search(uint16_t function, FindRecord* record, unsigned attributes, const char* spec) {
  uint16_t dx = NearOffset(record);
  uint16_t error;
  uint16_t failed;
  asm volatile(
      "pushw %%ds\n\t"
      "pushw %%es\n\t"
      "movw $0x2F00, %%ax\n\t"
      "int $0x21\n\t"
      "pushw %%es\n\t"
      "pushw %%bx\n\t"
      "movw $0x1A00, %%ax\n\t"
      "int $0x21\n\t"
      "movw %%di, %%dx\n\t"
      "movw %%si, %%ax\n\t"
      "int $0x21\n\t"
      "sbbw %%si, %%si\n\t"
      "movw %%ax, %%bx\n\t"
      "popw %%dx\n\t"
      "popw %%ds\n\t"
      "movw $0x1A00, %%ax\n\t"
      "int $0x21\n\t"
      "popw %%es\n\t"
      "popw %%ds"
      : "+d"(dx), "=b"(error), "=S"(failed)
      : "S"(function), "c"(static_cast<uint16_t>(attributes)), "D"(NearOffset(spec))
      : "ax", "memory", "cc");
  if (failed) return error != 0 ? error : kNoMoreFiles;
  // It reads no further than the record's name field.
  if (!NamesItsEntry(record->name, record->attribute)) record->name[0] = '\0';
  return 0;
}

// Where DOS 3.10 and later keep the first cluster of the directory being
// searched; earlier versions keep a pointer there.
const unsigned kClusterOffset = 15;
const uint16_t kClusterUnwritten = 0xFFFF;

// Drives (bit 0: A:) whose search records were asked about, and those whose
// records hold the searched directory's cluster in full.
uint32_t drivesAsked;
uint32_t drivesTelling;

// Returns 1 when DOS's find records for drive `index` (0: A:) hold the
// cluster: DOS 3.10 or later, and a drive whose parameter block function
// 32h gives and counts at most FFF6h clusters (FAT12 or FAT16). It refuses
// network drives; on FAT32 the word holds the low half only.
int AskDriveTellsClusters(unsigned index) {
  uint16_t version;
  asm volatile("int $0x21" : "=a"(version) : "a"(static_cast<uint16_t>(0x3000)) : "bx", "cx", "cc");
  unsigned major = version & 0xFF;
  unsigned minor = version >> 8;
  if (major < 3 || (major == 3 && minor < 10)) return 0;
  uint16_t status = 0x3200;
  uint16_t highest;
  uint16_t block;
  // Function 32h points DS:BX at DOS's own block; DS is put back at once.
  asm volatile(
      "pushw %%ds\n\t"
      "int $0x21\n\t"
      "movw 0x0D(%%bx), %%cx\n\t"
      "popw %%ds"
      : "+a"(status), "=b"(block), "=c"(highest)
      : "d"(static_cast<uint16_t>(index + 1)), "b"(static_cast<uint16_t>(0))
      : "memory", "cc");
  return (status & 0xFF) == 0 && highest <= 0xFFF6;
}

}  // namespace

// The record that found the directory is the host's: DOS searches the path.
int FindFirst(const char* spec, const FindRecord*, unsigned attributes, FindRecord* record) {
  // Left as it is where DOS does not write the cluster (DOSBox's folder
  // mounts), which SearchedDirectory then tells from a written one.
  record->reserved[kClusterOffset] = kClusterUnwritten & 0xFF;
  record->reserved[kClusterOffset + 1] = kClusterUnwritten >> 8;
  return Search(0x4E00, record, attributes, spec);
}

unsigned SearchedDirectory(const char* path, const uint8_t* reserved) {
  unsigned index = (static_cast<unsigned char>(path[0]) | 0x20) - 'a';
  if (index >= 26) return kDirectoryNotTold;
  uint32_t bit = static_cast<uint32_t>(1) << index;
  if (!(drivesAsked & bit)) {
    drivesAsked |= bit;
    if (AskDriveTellsClusters(index)) drivesTelling |= bit;
  }
  if (!(drivesTelling & bit)) return kDirectoryNotTold;
  unsigned cluster = reserved[kClusterOffset] | static_cast<unsigned>(reserved[kClusterOffset + 1])
                                                    << 8;
  return cluster == kClusterUnwritten ? kDirectoryNotTold : cluster;
}

int FindNext(FindRecord* record) { return Search(0x4F00, record, 0, nullptr); }
