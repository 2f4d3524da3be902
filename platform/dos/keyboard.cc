// Keyboard through functions 0Bh, 08h and 01h. They read standard input,
// so keys can come from a redirected file.
#include <stdint.h>

#include "platform/dos/dos_call.h"
#include "platform/dos/runtime.h"
#include "platform/dos_services.h"

static int CallForAl(uint16_t function) {
  DosRegisters r = {function, 0, 0, 0, 0, 0};
  CallDos(&r);
  return static_cast<int>(r.ax & 0xFF);
}

int KeyWaiting() { return CallForAl(0x0B00) != 0; }

int ReadKey() { return CallForAl(0x0800); }

// A redirected file's end reads as a key like any other.
int KeyInputEnded() { return 0; }

int ReadKeyEcho() {
  // DOS echoes on standard output: the question still waiting in the
  // buffer must go out first.
  FlushStandardOutput();
  return CallForAl(0x0100);
}
