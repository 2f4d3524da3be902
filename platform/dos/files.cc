// Attributes, removal and the drive-root check, each one int 21h call on a
// NUL-terminated path in the data segment. The find record the services
// are given is the host's: DOS names every entry by its path.
#include <stdint.h>

#include "platform/dos/dos_call.h"
#include "platform/dos_services.h"

__attribute__((noinline)) int GetAttributes(const char* path, const FindRecord*, unsigned* attr) {
  uint16_t cx = 0;
  uint16_t error;
  // DOS's own code: 02h and 03h tell a name that leads nowhere, which the
  // core takes for a listed directory this run removed already.
  if (CallDosCxDx(0x4300, &cx, path, &error)) return error;
  *attr = cx;
  return 0;
}

int SetAttributes(const char* path, const FindRecord*, unsigned attr) {
  uint16_t cx = static_cast<uint16_t>(attr);
  return CallDosCxDx(0x4301, &cx, path);
}

int RemoveDirectory(const char* path, const FindRecord*) { return CallDosAxDx(0x3A00, path); }

int DeleteFile(const char* path, const FindRecord*) { return CallDosAxDx(0x4100, path); }

// The search returns the read-only bit with every entry anyway.
void ReadOnlyDecidesNothing() {}

int IsDriveRoot(const char* path) {
  // Function 60h resolves ".", "..", forward slashes and the drive's
  // current directory the way DOS itself will when the walk searches there.
  char canonical[128];
  DosRegisters r = {0x6000, 0, 0, 0, NearOffset(path), NearOffset(canonical)};
  if (CallDos(&r)) return 0;
  return canonical[1] == ':' && canonical[2] == '\\' && canonical[3] == '\0';
}
