// Console output through function 40h. "\n" goes out as CR LF. Standard
// output is flushed after every message while it is a device, so a
// question shows before the program waits; redirected, it is written in
// large pieces. Standard error is written at once.
#include <stddef.h>
#include <stdint.h>

#include "platform/dos/dos_call.h"
#include "platform/dos/runtime.h"
#include "platform/dos_services.h"

namespace {

struct OutputStream {
  uint16_t handle;
  uint16_t used;
  uint8_t flushEachMessage;
  char buffer[256];
};

// Zero until InitConsole: the buffers then cost the executable nothing.
OutputStream standardOutput;
OutputStream standardError;
// Set when standard output and standard error are both the console.
uint8_t oneConsole;
// The last byte written to standard output.
char lastOutput = '\n';

// IOCTL 4400h's device word: bit 7 a character device, bit 1 the console's
// output (bit 0, its input, is the keyboard's).
const uint16_t kDevice = 0x80;
const uint16_t kConsoleOutput = 0x02;

// Returns the device word of `handle`, 0 for a file or a failure.
uint16_t DeviceWord(uint16_t handle) {
  uint16_t ax = 0x4400;
  uint16_t word;
  uint8_t carry;
  asm volatile("int $0x21\n\tsetc %0" : "=qm"(carry), "+a"(ax), "=d"(word) : "b"(handle) : "cc");
  return carry || !(word & kDevice) ? 0 : word;
}

void Flush(OutputStream* stream) {
  if (stream->used == 0) return;
  // A failed or short write (disk full) is not reported: there is nowhere
  // left to report it.
  DosRegisters r = {0x4000, stream->handle, stream->used, NearOffset(stream->buffer), 0, 0};
  CallDos(&r);
  stream->used = 0;
}

void Put(OutputStream* stream, char byte) {
  if (stream->used == sizeof stream->buffer) Flush(stream);
  stream->buffer[stream->used++] = byte;
  if (stream == &standardOutput) lastOutput = byte;
}

OutputStream* StreamFor(int stream) { return stream == kStderr ? &standardError : &standardOutput; }

}  // namespace

uint16_t InitConsole() {
  uint16_t output = DeviceWord(1);
  standardOutput.handle = 1;
  standardOutput.flushEachMessage = static_cast<uint8_t>(output != 0);
  standardError.handle = 2;
  standardError.flushEachMessage = 1;
  oneConsole = (output & DeviceWord(2) & kConsoleOutput) != 0;
  return DeviceWord(0);
}

void StartReportLine() {
  // A message on standard output ends without a newline; on one screen a
  // report would run on from it.
  if (!oneConsole || lastOutput == '\n') return;
  FlushStandardOutput();
  WriteText(kStderr, "\n");
}

void FlushStandardOutput() { Flush(&standardOutput); }

void WriteText(int stream, const char* text) {
  OutputStream* out = StreamFor(stream);
  for (; *text != '\0'; ++text) {
    if (*text == '\n') Put(out, '\r');
    Put(out, *text);
  }
  if (out->flushEachMessage) Flush(out);
}

void WritePath(int stream, const char* path) {
  OutputStream* out = StreamFor(stream);
  for (; *path != '\0'; ++path) Put(out, *path);
  if (out->flushEachMessage) Flush(out);
}

void ProgramExit(int status) {
#ifdef ZORV_MEASURE
  ReportMeasurement();
#endif
  Flush(&standardOutput);
  Flush(&standardError);
  asm volatile("int $0x21" : : "a"(static_cast<uint16_t>(0x4C00 | (status & 0xFF))) : "memory");
  __builtin_unreachable();
}
