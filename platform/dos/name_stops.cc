// StopsName: the ASCII bytes that end a name as DOS's parser reads it.
#include <stdint.h>

#include "platform/dos/name_bytes.h"

namespace {

// One bit for each ASCII byte that DOS's parser takes as the end of a name
// or a separator rather than part of the name: control bytes, the NUL
// among them, the blank, path and wildcard characters, the other filename
// terminators, and the lower-case letters that DOS raises before it
// compares; and the dot, which ends the base. A table, not a scan of those
// characters; and the platform keeps its answers with the lead bytes
// (NameByteKind), so a name's byte costs one look-up.
struct NameStops {
  uint8_t bits[16];
};

constexpr NameStops MakeNameStops() {
  NameStops table = {};
  for (unsigned byte = 0; byte < 0x80; ++byte) {
    bool stops = byte < 0x20 || byte == 0x7F || (byte >= 'a' && byte <= 'z');
    for (const char* bad = " \\/:*?\"<>|+,;=[]."; *bad != '\0'; ++bad) {
      if (byte == static_cast<unsigned char>(*bad)) stops = true;
    }
    if (stops)
      table.bits[byte >> 3] = static_cast<uint8_t>(table.bits[byte >> 3] | 1 << (byte & 7));
  }
  return table;
}

constexpr NameStops kNameStops = MakeNameStops();

}  // namespace

int StopsName(unsigned char byte) {
  return byte < 0x80 && (kNameStops.bits[byte >> 3] >> (byte & 7) & 1) != 0;
}
