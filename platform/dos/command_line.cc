// The program's arguments. DOS hands a program at most 126 bytes of its
// command line (the PSP's command tail); a shell cuts a longer line there,
// and a cut argument can name another directory that exists (D:\SUBDIRXY
// arriving as D:\SUB). Shells that pass a longer line put all of it in the
// environment as CMDLINE and mark the tail as cut with a length byte of
// 7Fh. So CMDLINE counts only for such a tail, or for a full one of 126
// bytes that CMDLINE repeats exactly; every other full tail is refused, and
// a shorter one never reads CMDLINE. Nothing is guessed.
#include <stdint.h>
#include <stdlib.h>

#include "platform/dos/dos_call.h"
#include "platform/dos/runtime.h"
#include "platform/dos_services.h"

extern "C" char zorvCommandTail[128];

namespace {

// A tail this long may have been cut; the marked length says it was.
const unsigned kFullTail = 126;
const unsigned kCutTail = 127;
// DOS's environment never exceeds 32 KB.
const uint16_t kEnvironmentLimit = 0x8000;

const char* const kLineTooLong = "\n\aコマンドラインが長すぎます";
char programName[] = "ZORV";

[[noreturn]] void RefuseLine() {
  WriteText(kStdout, kLineTooLong);
  ProgramExit(1);
}

int IsBlank(char byte) { return byte == ' ' || byte == '\t'; }

const char* SkipBlanks(const char* text) {
  while (IsBlank(*text)) ++text;
  return text;
}

uint8_t FarByte(uint16_t segment, uint16_t offset) {
  uint8_t byte;
  asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%%bx), %0" : "=q"(byte) : "r"(segment), "b"(offset));
  return byte;
}

uint16_t FarWord(uint16_t segment, uint16_t offset) {
  return static_cast<uint16_t>(FarByte(segment, offset) | FarByte(segment, offset + 1) << 8);
}

// Returns the program's environment segment (PSP:2Ch), found through
// function 62h; 0 when there is none.
uint16_t EnvironmentSegment() {
  DosRegisters r = {0x6200, 0, 0, 0, 0, 0};
  CallDos(&r);
  return FarWord(static_cast<uint16_t>(r.bx), 0x2C);
}

// Returns a heap copy of CMDLINE's value, or null when the environment
// holds no CMDLINE (or one too big to copy).
char* CopyCmdline() {
  static const char kName[] = "CMDLINE=";
  uint16_t segment = EnvironmentSegment();
  if (segment == 0) return nullptr;
  uint16_t at = 0;
  while (at < kEnvironmentLimit && FarByte(segment, at) != 0) {
    uint16_t matched = 0;
    while (kName[matched] != '\0' && FarByte(segment, at + matched) == kName[matched]) ++matched;
    uint16_t end = at;
    while (end < kEnvironmentLimit && FarByte(segment, end) != 0) ++end;
    if (end >= kEnvironmentLimit) return nullptr;  // no NUL: not an environment
    if (kName[matched] == '\0') {
      uint16_t start = at + matched;
      char* value = static_cast<char*>(malloc(end - start + 1u));
      if (value == nullptr) return nullptr;
      for (uint16_t i = start; i < end; ++i)
        value[i - start] = static_cast<char>(FarByte(segment, i));
      value[end - start] = '\0';
      return value;
    }
    at = end + 1;
  }
  return nullptr;
}

// Returns the arguments part of a command line: what follows the program
// name.
char* ArgumentsOf(char* line) {
  while (IsBlank(*line)) ++line;
  while (*line != '\0' && !IsBlank(*line)) ++line;
  return line;
}

// Returns what follows `tail` in `arguments`, leading blanks aside, or null
// when `arguments` does not begin with `tail`.
const char* RestAfter(const char* tail, const char* arguments) {
  tail = SkipBlanks(tail);
  arguments = SkipBlanks(arguments);
  while (*tail != '\0') {
    if (*tail++ != *arguments++) return nullptr;
  }
  return arguments;
}

// Returns the text of the arguments: the tail, or CMDLINE's arguments when
// they begin with a tail marked as cut, or repeat a full one exactly.
// Refuses every other full tail: one CMDLINE does not vouch for, or one
// that CMDLINE goes on past without the mark (cut or not, nobody can say).
char* ArgumentText() {
  unsigned marked = static_cast<uint8_t>(zorvCommandTail[0]);
  unsigned length = marked > kFullTail ? kFullTail : marked;
  char* tail = zorvCommandTail + 1;
  tail[length] = '\0';
  for (unsigned i = 0; i < length; ++i) {
    if (tail[i] == '\r') tail[i] = '\0';
  }
  if (marked < kFullTail) return tail;
  char* line = CopyCmdline();
  if (line == nullptr) RefuseLine();
  char* arguments = ArgumentsOf(line);
  // A CMDLINE left from another command does not begin with this tail.
  const char* rest = RestAfter(tail, arguments);
  if (rest == nullptr) RefuseLine();
  if (marked < kCutTail && *SkipBlanks(rest) != '\0') RefuseLine();
  return arguments;
}

}  // namespace

char** SplitArguments(int* argc) {
  char* text = ArgumentText();
  // Blanks and tabs separate arguments, as in the DOS C run-times; DOS
  // paths hold neither. Every argument is kept, however many.
  int count = 0;
  for (const char* at = SkipBlanks(text); *at != '\0'; at = SkipBlanks(at)) {
    ++count;
    while (*at != '\0' && !IsBlank(*at)) ++at;
  }
  char** arguments = static_cast<char**>(malloc((count + 2u) * sizeof(char*)));
  if (arguments == nullptr) RefuseLine();
  *argc = 0;
  arguments[(*argc)++] = programName;
  while (*text != '\0') {
    if (IsBlank(*text)) {
      ++text;
      continue;
    }
    arguments[(*argc)++] = text;
    while (*text != '\0' && !IsBlank(*text)) ++text;
    if (*text != '\0') *text++ = '\0';
  }
  arguments[*argc] = nullptr;
  return arguments;
}
