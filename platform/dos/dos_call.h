// One way into MS-DOS for every service: int 21h with the general registers,
// the carry flag as the result. DS and ES stay the program's data segment.
#ifndef ZORV_PLATFORM_DOS_DOS_CALL_H_
#define ZORV_PLATFORM_DOS_DOS_CALL_H_

#include <stdint.h>

// Returns the offset part of a near pointer, for DX, SI and DI.
inline uint16_t NearOffset(const void* pointer) {
  return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(pointer));
}

// Registers in and out of a call: the 16 bits of each that DOS sees.
struct DosRegisters {
  uint16_t ax;
  uint16_t bx;
  uint16_t cx;
  uint16_t dx;
  uint16_t si;
  uint16_t di;
};

// Calls int 21h with `r` and stores what DOS returned there. Returns the
// carry flag: 0 for success, 1 for failure. Inline, so each caller loads
// only its own registers and keeps no block in memory.
__attribute__((always_inline)) inline int CallDos(DosRegisters* r) {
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
               : "d"(NearOffset(dx))
               : "memory", "cc");
  if (ax != nullptr) *ax = result;
  return carry;
}

// Calls int 21h with AX `function`, CX `*cx` and DX `dx` (the attribute
// functions, which answer in CX). Returns the carry flag; DOS's CX comes
// back in `*cx`, and its AX (the error code after a failure) in `*ax` when
// not null.
__attribute__((always_inline)) inline int CallDosCxDx(uint16_t function, uint16_t* cx,
                                                      const void* dx, uint16_t* ax = nullptr) {
  uint8_t carry;
  asm volatile("int $0x21\n\tsetc %0"
               : "=qm"(carry), "+a"(function), "+c"(*cx)
               : "d"(NearOffset(dx))
               : "memory", "cc");
  if (ax != nullptr) *ax = function;
  return carry;
}

#endif  // ZORV_PLATFORM_DOS_DOS_CALL_H_
