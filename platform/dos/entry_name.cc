#include "platform/dos/entry_name.h"

#include <stdint.h>

#include "platform/dos_services.h"
#include "walker/characters.h"

namespace {

const unsigned kBaseLength = 8;
const unsigned kExtensionLength = 3;

// Returns 1 for a byte that may follow a lead byte in a double-byte
// character; a lead byte followed by anything else pairs with nothing.
int IsSecondByte(unsigned char byte) {
  return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

}  // namespace

int NamesItsEntry(const char* name, unsigned attributes) {
  if (name[0] == '\0') return 0;
  if (name[0] == '.') {
    // Only the search's own two entries begin with a dot.
    int dotEntry = name[1] == '\0' || (name[1] == '.' && name[2] == '\0');
    return dotEntry && (attributes & kAttrDirectory) != 0;
  }
  // One pass, a byte or a double-byte character at a time, against the end
  // of the part it is in: a part longer than 8.3 allows is cut by DOS, and
  // so names another entry. Stopping there also keeps every read within the
  // 13 bytes of a find record's name.
  const char* dot = nullptr;
  const char* limit = name + kBaseLength;
  for (const char* at = name;;) {
    unsigned kind = SkipPlainBytes(&at, limit);
    if (kind == 0) return 0;  // one byte more than the part may hold
    unsigned char byte = static_cast<unsigned char>(*at);
    if (byte == '\0') return 1;
    if (!(kind & kNameLeadByte)) {
      if (byte != '.' || dot != nullptr) return 0;  // a second dot: DOS would cut the name there
      // A single dot at the end is how DOSBox returns an entry without an
      // extension on an image; joined as it came, it names that entry, as
      // DOS reads "A." as A.
      dot = at;
      limit = at + 1 + kExtensionLength;
      ++at;
      continue;
    }
    // A lead byte at the end would pair with the joining backslash.
    if (limit - at < 2 || !IsSecondByte(static_cast<unsigned char>(at[1]))) return 0;
    at += 2;
  }
}

int FitsEightDotThree(const char* path) {
  unsigned base = 0;
  unsigned extension = 0;
  unsigned dots = 0;
  for (const char* at = path + 2;;) {
    int separator = *at == '\0' || ((*at == '\\' || *at == '/') && IsAsciiChar(at));
    if (separator) {
      // "." and ".." are the only components made of dots.
      int dotName = base == 0 && extension == 0 && dots <= 2;
      if (!dotName && (dots > 1 || base > kBaseLength || extension > kExtensionLength)) return 0;
      if (*at == '\0') return 1;
      base = extension = dots = 0;
      ++at;
      continue;
    }
    size_t width = CharLength(at);
    if (width == 1 && *at == '.') {
      ++dots;
    } else if (dots > 0) {
      extension += static_cast<unsigned>(width);
    } else {
      base += static_cast<unsigned>(width);
    }
    at += width;
  }
}
