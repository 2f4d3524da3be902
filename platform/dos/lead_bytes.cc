// Double-byte lead bytes from function 6300h. DOS keeps the range table in
// its own memory (DS:SI, pairs of first and last byte ending in 0,0); it is
// copied once into a near table of a byte for each byte value, which also
// keeps what StopsName says of each, so the check of every byte of every
// name costs one read and no far reads or range scans.
#include <stdint.h>

#include "platform/dos/dos_call.h"
#include "platform/dos/name_bytes.h"
#include "platform/dos/runtime.h"
#include "platform/dos_services.h"
#include "walker/characters.h"

namespace {

// At b: kNameLeadByte when byte b begins a double-byte character, and
// kNameStop when StopsName(b).
uint8_t nameKinds[256];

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
  for (unsigned byte = 0; byte < 256; ++byte) {
    if (StopsName(static_cast<unsigned char>(byte))) nameKinds[byte] = kNameStop;
  }
  if ((status & 0xFF) == 0xFF) return;  // AL=FFh: not supported
  // A damaged table could run on; real code pages have a few ranges.
  for (uint16_t pair = 0; pair < 16; ++pair) {
    uint8_t first = ReadFarByte(segment, static_cast<uint16_t>(offset + 2 * pair));
    uint8_t last = ReadFarByte(segment, static_cast<uint16_t>(offset + 2 * pair + 1));
    if (first == 0 && last == 0) break;
    for (unsigned byte = first; byte <= last; ++byte) nameKinds[byte] |= kNameLeadByte;
  }
}

int IsLeadByte(unsigned byte) { return nameKinds[byte & 0xFF] & kNameLeadByte; }

unsigned NameByteKind(unsigned char byte) { return nameKinds[byte]; }

unsigned SkipPlainBytes(const char** at, const char* limit) {
  // XLAT reads DS:[BX+AL]: one instruction for the table look-up, and
  // LOOPZ counts the bytes up to `limit` as it branches, so a byte costs
  // four instructions. The loop leaves with SI past the byte it stopped at
  // and AL its kind. The -m16 code keeps pointers in 32-bit registers with
  // the upper half zero; the name never wraps SI.
  uintptr_t next = reinterpret_cast<uintptr_t>(*at);
  uint16_t count = static_cast<uint16_t>(limit - *at + 1);
  uint8_t kind;
  asm volatile(
      "1:\n\t"
      "lodsb\n\t"
      "xlat\n\t"
      "testb %%al, %%al\n\t"
      "loopz 1b"
      : "+S"(next), "+c"(count), "=&a"(kind)
      : "b"(nameKinds)
      : "memory", "cc");
  *at = reinterpret_cast<const char*>(next - 1);
  return kind;
}

int MeasureChar(const char* text) {
  return MeasureByLeadByte(IsLeadByte(static_cast<unsigned char>(text[0])), text);
}

int CharacterSetRefused() { return 0; }
