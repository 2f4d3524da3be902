// Double-byte lead bytes from function 6300h. DOS keeps the range table in
// its own memory (DS:SI, pairs of first and last byte ending in 0,0); it is
// copied once into a near table, so the walker's per-byte checks cost no
// far reads.
#include <stdint.h>

#include "platform/dos/runtime.h"
#include "platform/dos_services.h"

namespace {

// CP932 has two ranges; room for a few more keeps odd code pages whole.
const int kMaxRanges = 8;

struct LeadRange {
  uint8_t first;
  uint8_t last;
};

LeadRange ranges[kMaxRanges];
int rangeCount;

uint8_t ReadFarByte(uint16_t segment, uint16_t offset) {
  uint8_t value;
  asm volatile(
      "mov %w1, %%fs\n\t"
      "movb %%fs:(%k2), %0"
      : "=q"(value)
      : "r"(segment), "r"(static_cast<uint32_t>(offset))
      : "memory");
  return value;
}

}  // namespace

void LoadLeadBytes() {
  uint16_t status;
  uint16_t segment;
  uint16_t offset;
  // A DOS without the function leaves DS:SI alone; SI then points at an
  // empty table of our own.
  static const uint8_t kNoRanges[2] = {0, 0};
  asm volatile(
      "pushw %%ds\n\t"
      "int $0x21\n\t"
      "mov %%ds, %%bx\n\t"
      "popw %%ds"
      : "=a"(status), "=b"(segment), "=S"(offset)
      : "a"(static_cast<uint16_t>(0x6300)),
        "S"(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(kNoRanges)))
      : "memory", "cc");
  rangeCount = 0;
  if ((status & 0xFF) == 0xFF) return;  // AL=FFh: not supported
  for (int i = 0; i < kMaxRanges; ++i) {
    uint8_t first = ReadFarByte(segment, static_cast<uint16_t>(offset + 2 * i));
    uint8_t last = ReadFarByte(segment, static_cast<uint16_t>(offset + 2 * i + 1));
    if (first == 0 && last == 0) break;
    ranges[rangeCount].first = first;
    ranges[rangeCount].last = last;
    ++rangeCount;
  }
}

int IsLeadByte(unsigned char byte) {
  for (int i = 0; i < rangeCount; ++i) {
    if (byte >= ranges[i].first && byte <= ranges[i].last) return 1;
  }
  return 0;
}
