// The measuring build's report of how much of the 64 KB data segment a run
// used: the static data, the heap's high-water mark and the deepest stack.
// The shipped ZORV.EXE holds none of this.
#ifdef ZORV_MEASURE

#include <stdint.h>

#include "platform/dos/runtime.h"
#include "platform/dos_services.h"

extern "C" char __data_start[];
extern "C" char __bss_end[];
extern "C" char __heap_end[];
extern "C" char __stack_top[];

namespace {

const uint8_t kUntouched = 0x5A;

char* StackPointer() {
  uint32_t sp;
  asm volatile("movl %%esp, %0" : "=r"(sp));
  return reinterpret_cast<char*>(sp);
}

// Writes `value` in decimal.
void WriteNumber(unsigned value) {
  char digits[8];
  char* at = digits + sizeof digits - 1;
  *at = '\0';
  do {
    *--at = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  WriteText(kStdout, at);
}

void WriteField(const char* name, unsigned value) {
  WriteText(kStdout, name);
  WriteNumber(value);
}

}  // namespace

void StartMeasuring() {
  // Everything below this frame, less a margin for the calls that follow,
  // is stack no one has touched yet.
  char* limit = StackPointer() - 64;
  for (char* at = __heap_end; at < limit; ++at) *at = static_cast<char>(kUntouched);
}

void ReportMeasurement() {
  char* deepest = __heap_end;
  while (deepest < __stack_top && static_cast<uint8_t>(*deepest) == kUntouched) ++deepest;
  unsigned staticBytes = static_cast<unsigned>(__bss_end - __data_start);
  unsigned heapBytes = NearHeapHighWater();
  unsigned stackBytes = static_cast<unsigned>(__stack_top - deepest);
  WriteField("\nMEASURE static=", staticBytes);
  WriteField(" heap=", heapBytes);
  WriteField(" stack=", stackBytes);
  WriteField(" reserve=", static_cast<unsigned>(__stack_top - __heap_end));
  WriteField(" used=", staticBytes + heapBytes + stackBytes);
  WriteText(kStdout, " of 65536\n");
}

#endif  // ZORV_MEASURE
