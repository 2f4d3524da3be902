// One way into MS-DOS for every service: int 21h with the general registers,
// the carry flag as the result. DS and ES stay the program's data segment.
#ifndef ZORV_PLATFORM_DOS_DOS_CALL_H_
#define ZORV_PLATFORM_DOS_DOS_CALL_H_

#include <stdint.h>

// Registers in and out of a call. The -m16 code keeps pointers in 32-bit
// registers with the upper half zero; DOS sees the lower 16 bits.
struct DosRegisters {
  uint32_t ax;
  uint32_t bx;
  uint32_t cx;
  uint32_t dx;
  uint32_t si;
  uint32_t di;
};

// Calls int 21h with `r` and stores what DOS returned there. Returns the
// carry flag: 0 for success, 1 for failure.
inline int CallDos(DosRegisters* r) {
  uint8_t carry;
  asm volatile("int $0x21\n\tsetc %0"
               : "=qm"(carry), "+a"(r->ax), "+b"(r->bx), "+c"(r->cx), "+d"(r->dx), "+S"(r->si),
                 "+D"(r->di)
               :
               : "memory", "cc");
  return carry;
}

// Calls int 21h with only AX and DX set (the common path-taking form),
// which DOS answers in AX and the carry flag alone. Returns the carry flag;
// `ax` receives DOS's AX when not null.
inline int CallDosAxDx(uint16_t function, const void* dx, uint16_t* ax = nullptr) {
  uint16_t result = function;
  uint8_t carry;
  asm volatile("int $0x21\n\tsetc %0"
               : "=qm"(carry), "+a"(result)
               : "d"(static_cast<uint16_t>(reinterpret_cast<uintptr_t>(dx)))
               : "memory", "cc");
  if (ax != nullptr) *ax = result;
  return carry;
}

// Returns the offset part of a near pointer, for DX, SI and DI.
inline uint16_t NearOffset(const void* pointer) {
  return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(pointer));
}

#endif  // ZORV_PLATFORM_DOS_DOS_CALL_H_
