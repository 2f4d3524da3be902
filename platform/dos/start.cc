// Start-up of ZORV.EXE. DOS enters at _start with DS = ES = the PSP. The
// data segment follows the code at a paragraph boundary, so its segment is
// CS plus the code's paragraph count and the header needs no relocations.
// Then bss is cleared, the command tail is split into argv, and the
// program's status goes back to DOS through function 4Ch.
#include <stdint.h>

#include "app/zorv_main.h"
#include "platform/dos/runtime.h"
#include "platform/dos_services.h"

// Placed by cmake/dos.ld.
extern "C" char __bss_end[];
extern "C" char __heap_end[];

// The PSP's command tail (PSP:80h): a length byte, then the text ending in
// CR. The start-up code copies all 128 bytes here.
extern "C" char zorvCommandTail[128];
char zorvCommandTail[128];

extern "C" [[noreturn]] void DosStart();

asm(R"(
    .pushsection .text.entry, "ax", @progbits
    .code16
    .globl _start
_start:
    mov   %ds, %bx
    mov   %cs, %ax
    add   $__data_paragraphs, %ax
    mov   %ax, %ds
    mov   %ax, %es
    cli
    mov   %ax, %ss
    movl  $__stack_top, %esp
    sti
    cld
    mov   $__bss_start, %di
    mov   $__bss_end, %cx
    sub   %di, %cx
    xor   %al, %al
    rep   stosb
    push  %ds
    mov   %bx, %ds
    mov   $0x80, %si
    mov   $zorvCommandTail, %di
    mov   $128, %cx
    rep   movsb
    pop   %ds
    xorl  %ebp, %ebp
    calll DosStart
    .code16gcc
    .popsection
)");

namespace {

// Blanks and tabs separate arguments, as in the DOS C run-times; DOS paths
// hold neither. At most 64 fit in 127 bytes.
const int kMaxArguments = 64;
char* arguments[kMaxArguments + 2];
char programName[] = "ZORV";

int IsBlank(char byte) { return byte == ' ' || byte == '\t'; }

// Cuts the tail in place into arguments[1...]; returns argc.
int SplitCommandTail() {
  unsigned length = static_cast<uint8_t>(zorvCommandTail[0]);
  if (length > sizeof zorvCommandTail - 2) length = sizeof zorvCommandTail - 2;
  char* text = zorvCommandTail + 1;
  text[length] = '\0';
  for (unsigned i = 0; i < length; ++i) {
    if (text[i] == '\r') text[i] = '\0';
  }
  int argc = 0;
  arguments[argc++] = programName;
  while (*text != '\0' && argc <= kMaxArguments) {
    if (IsBlank(*text)) {
      ++text;
      continue;
    }
    arguments[argc++] = text;
    while (*text != '\0' && !IsBlank(*text)) ++text;
    if (*text != '\0') *text++ = '\0';
  }
  arguments[argc] = nullptr;
  return argc;
}

}  // namespace

extern "C" void DosStart() {
  InitNearHeap(__bss_end, __heap_end);
  InitConsole();
  LoadLeadBytes();
#ifdef ZORV_MEASURE
  StartMeasuring();
#endif
  int argc = SplitCommandTail();
  ProgramExit(ZorvMain(argc, arguments));
}
