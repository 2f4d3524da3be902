// Keyboard through functions 0Bh, 08h and 01h, which read standard input.
// The walk's quit-key poll reads only the console: keys redirected from a
// file are all "waiting", and polls would spend the answers meant for the
// questions. A character of two bytes is read whole and answers nothing,
// so its second byte is never taken as a key of its own (83h 51h is not Q).
// Answers redirected from a file may stand one to a line: a question skips
// the CR and LF bytes before its key, unechoed.
#include <stdint.h>

#include "platform/dos/dos_call.h"
#include "platform/dos/runtime.h"
#include "platform/dos_services.h"

namespace {

// What a question read at the end of redirected input gets: the DOS
// end-of-file mark, which answers nothing and quits nothing.
const int kEndOfInputKey = 0x1A;

// Standard input's IOCTL 4400h device word: 0 for a file, this bit for the
// console.
const uint16_t kConsoleInput = 0x01;
uint16_t inputDevice;
uint8_t lastReadEnded;

int CallForAl(uint16_t function) {
  DosRegisters r = {function, 0, 0, 0, 0, 0};
  CallDos(&r);
  return static_cast<int>(r.ax & 0xFF);
}

// Returns nonzero when redirected input has nothing left (IOCTL 4406h on
// handle 0: AL 0 at the end of a file).
int InputEnded() {
  if (inputDevice & kConsoleInput) return 0;
  DosRegisters r = {0x4406, 0, 0, 0, 0, 0};
  return !CallDos(&r) && (r.ax & 0xFF) == 0;
}

// Reads one key by `function` (08h or 01h, which echoes); a lead byte takes
// the byte after it along.
int ReadWhole(uint16_t function) {
  for (;;) {
    lastReadEnded = static_cast<uint8_t>(InputEnded());
    if (lastReadEnded) return kEndOfInputKey;
    if (inputDevice != 0) break;
    // A file: a line end is taken unechoed; any other byte is put back
    // (LSEEK by -1 from here) for `function` to read again, which echoes
    // it where DOS echoes a key.
    int next = CallForAl(0x0800);
    if (next != '\r' && next != '\n') {
      uint16_t ax = 0x4201;
      uint16_t dx = 0xFFFF;
      asm volatile("int $0x21" : "+a"(ax), "+d"(dx) : "b"(0), "c"(0xFFFF) : "cc");
      break;
    }
  }
  int key = CallForAl(function);
  if (IsLeadByte(static_cast<unsigned>(key))) CallForAl(function);
  return key;
}

}  // namespace

void InitKeyboard(uint16_t device) { inputDevice = device; }

int KeyWaiting() {
  if (!(inputDevice & kConsoleInput)) return 0;
  // Asked before every entry of the walk: the call alone, no register block.
  uint16_t ax = 0x0B00;
  asm volatile("int $0x21" : "+a"(ax) : : "cc");
  return (ax & 0xFF) != 0;
}

int ReadKey() { return ReadWhole(0x0800); }

int KeyInputEnded() { return lastReadEnded; }

int ReadKeyEcho() {
  // DOS echoes on standard output: the question still waiting in the
  // buffer must go out first.
  FlushStandardOutput();
  return ReadWhole(0x0100);
}
