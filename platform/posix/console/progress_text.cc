// The status line's text. The words are UTF-8 here and CP932 in the binary
// (this file is compiled like the reports), converted to the locale's
// character set like every message; the directory is shown as every path
// is, and measured in the columns the terminal gives it.
#include "platform/posix/console/progress_text.h"

#include <stdio.h>
#include <string.h>

#include "platform/posix/console/console_text.h"
#include "platform/posix/console/host_texts.h"
#include "platform/posix/console/shown_path.h"
#include "platform/posix/grow_array.h"

// What stands for the part of the directory cut off: ASCII, one column a
// character in every locale.
static const char kCutMarker[] = "...";
static const int kCutMarkerColumns = 3;

int AppendLineText(LineText* text, const char* bytes, size_t length) {
  if (length == 0) return 0;
  char* block =
      static_cast<char*>(GrowArray(text->bytes, &text->capacity, text->length + length, 128, 1));
  if (block == nullptr) return 1;
  text->bytes = block;
  memcpy(text->bytes + text->length, bytes, length);
  text->length += length;
  return 0;
}

namespace {

struct ShownCharacterAt {
  size_t start;  // in the shown bytes
  int columns;
};

// The shown form of a text, character by character.
struct Measured {
  LineText shown;
  ShownCharacterAt* characters;
  size_t count;
  size_t capacity;
  int failed;
};

void AddCharacter(void* context, const char* bytes, size_t length, int columns) {
  Measured* measured = static_cast<Measured*>(context);
  if (measured->failed) return;
  size_t start = measured->shown.length;
  if (AppendLineText(&measured->shown, bytes, length) != 0) {
    measured->failed = 1;
    return;
  }
  // A mark of no width belongs to the character before it: never cut
  // between them.
  if (columns == 0 && measured->count > 0) return;
  ShownCharacterAt* characters =
      static_cast<ShownCharacterAt*>(GrowArray(measured->characters, &measured->capacity,
                                               measured->count + 1, 64, sizeof(ShownCharacterAt)));
  if (characters == nullptr) {
    measured->failed = 1;
    return;
  }
  measured->characters = characters;
  measured->characters[measured->count].start = start;
  measured->characters[measured->count].columns = columns;
  ++measured->count;
}

// Returns 0 and `text` measured into `measured`; nonzero when memory is
// short. The caller frees it with ReleaseMeasured either way.
int Measure(const char* text, Measured* measured) {
  memset(measured, 0, sizeof *measured);
  ShowPath(text, AddCharacter, measured);
  return measured->failed;
}

void ReleaseMeasured(Measured* measured) {
  free(measured->shown.bytes);
  free(measured->characters);
}

int TotalColumns(const Measured& measured) {
  int total = 0;
  for (size_t i = 0; i < measured.count; ++i) total += measured.characters[i].columns;
  return total;
}

// Writes `count` with a comma between each three digits into `out` (32
// bytes). Returns its length.
size_t FormatCount(unsigned long count, char* out) {
  char digits[24];
  int length = snprintf(digits, sizeof digits, "%lu", count);
  size_t at = 0;
  for (int i = 0; i < length; ++i) {
    if (i > 0 && (length - i) % 3 == 0) out[at++] = ',';
    out[at++] = digits[i];
  }
  out[at] = '\0';
  return at;
}

// Returns the first character of `measured` from which the rest takes at
// most `room` columns.
size_t FirstThatFits(const Measured& measured, int room) {
  size_t first = measured.count;
  int used = 0;
  while (first > 0 && used + measured.characters[first - 1].columns <= room) {
    --first;
    used += measured.characters[first].columns;
  }
  return first;
}

}  // namespace

int ComposeProgressLine(unsigned long count, const char* dir, int columns, LineText* text) {
  char prefix[128];
  size_t length = strlen("zorv: ");
  memcpy(prefix, "zorv: ", length);
  length += FormatCount(count, prefix + length);
  prefix[length++] = ' ';
  length += TextInConsoleCharset(kProgressGoneText, prefix + length, sizeof prefix - length - 2);
  prefix[length++] = ' ';
  prefix[length] = '\0';

  Measured head, path;
  int failed = Measure(prefix, &head) | Measure(dir, &path);
  int room = columns - 1 - TotalColumns(head);
  size_t first = failed || room < 0 ? 0 : FirstThatFits(path, room);
  int cut = first > 0;
  if (cut) first = FirstThatFits(path, room - kCutMarkerColumns);
  size_t before = text->length;
  int fits = !failed && room >= 0 && (!cut || room >= kCutMarkerColumns);
  if (fits) {
    size_t from = first < path.count ? path.characters[first].start : path.shown.length;
    failed = AppendLineText(text, head.shown.bytes, head.shown.length) != 0 ||
             (cut && AppendLineText(text, kCutMarker, strlen(kCutMarker)) != 0) ||
             AppendLineText(text, path.shown.bytes + from, path.shown.length - from) != 0;
  }
  ReleaseMeasured(&head);
  ReleaseMeasured(&path);
  if (!fits || failed) {
    text->length = before;
    return 0;
  }
  return 1;
}
