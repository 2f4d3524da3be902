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

OutputStream standardOutput = {1, 0, 1, {}};
OutputStream standardError = {2, 0, 1, {}};

void Flush(OutputStream* stream) {
  if (stream->used == 0) return;
  // A failed or short write (disk full) is not reported: there is nowhere
  // left to report it.
  DosRegisters r = {0x4000,
                    stream->handle,
                    stream->used,
                    static_cast<uint32_t>(reinterpret_cast<uintptr_t>(stream->buffer)),
                    0,
                    0};
  CallDos(&r);
  stream->used = 0;
}

void Put(OutputStream* stream, char byte) {
  if (stream->used == sizeof stream->buffer) Flush(stream);
  stream->buffer[stream->used++] = byte;
}

OutputStream* StreamFor(int stream) { return stream == kStderr ? &standardError : &standardOutput; }

}  // namespace

void InitConsole() {
  // IOCTL 4400h: bit 7 of DX set means a character device.
  DosRegisters r = {0x4400, 1, 0, 0, 0, 0};
  int isDevice = !CallDos(&r) && (r.dx & 0x80) != 0;
  standardOutput.flushEachMessage = static_cast<uint8_t>(isDevice);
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
