// Start-up of ZORV.EXE. DOS enters at _start with DS = ES = the PSP. The
// code from _start to zorvEntry386 uses 8086 instructions only: it makes
// sure the processor is an 80386 or later (the -m16 code uses 32-bit
// registers) and DOS is 3.0 or later, and otherwise says so and ends with
// status 1. Then the data segment, which follows the code at a paragraph
// boundary, is found as CS plus the code's paragraph count (the header
// needs no relocations), bss is cleared, the command line is split into
// argv (platform/dos/command_line.cc), and the program's status goes back
// to DOS through function 4Ch.
#include <stdint.h>

#include "app/zorv_main.h"
#include "platform/dos/runtime.h"
#include "platform/dos_services.h"

// Placed by cmake/dos.ld.
extern "C" char __bss_end[];
extern "C" char __heap_end[];

// The PSP's command tail (PSP:80h): a length byte, then the text ending in
// CR. The start-up code copies all 128 bytes here. It and DosStart are
// used only from the asm below, which the link-time optimiser cannot see.
extern "C" char zorvCommandTail[128];
__attribute__((used)) char zorvCommandTail[128];

extern "C" [[noreturn]] void DosStart();

// The refusals, written with function 09h (every DOS has it) before DS is
// the data segment, so they live in the code segment. CR LF by hand: this
// text does not pass through the console layer. "$" ends a 09h string.
#define ZORV_REFUSAL __attribute__((section(".text.refusal"), aligned(1), used))
extern "C" const char zorvNeeds386[];
extern "C" const char zorvNeedsDos3[];
ZORV_REFUSAL const char zorvNeeds386[] = "\r\n\a80386 以降の CPU が必要です$";
ZORV_REFUSAL const char zorvNeedsDos3[] = "\r\n\aDOS 3.0 以降が必要です$";

// The build that shows the processor refusal on a 386 (ZORVCPU.EXE) takes
// that branch whatever the test found; nothing else differs.
#ifdef ZORV_FORCE_CPU_REFUSAL
#define ZORV_CPU_VERDICT "    jmp   .Lneeds386\n"
#else
#define ZORV_CPU_VERDICT ""
#endif

asm(R"(
    .pushsection .text.entry, "ax", @progbits
    .code16
    .globl _start
_start:
    # FLAGS bits 12 to 15 cannot be cleared on an 8086, 8088, V20/V30 or
    # 80186, and bits 12 to 14 cannot be set on an 80286 in real mode. ES
    # keeps the PSP for the way out.
    pushf
    pop   %ax
    mov   %ax, %cx
    and   $0x0FFF, %ax
    push  %ax
    popf
    pushf
    pop   %ax
    and   $0xF000, %ax
    cmp   $0xF000, %ax
    je    .Lneeds386
    mov   %cx, %ax
    or    $0x7000, %ax
    push  %ax
    popf
    pushf
    pop   %ax
    push  %cx
    popf
    test  $0x7000, %ax
    jz    .Lneeds386
)" ZORV_CPU_VERDICT R"(
    # Function 30h: AL is the major version, 0 on DOS 1.
    mov   $0x3000, %ax
    int   $0x21
    cmp   $3, %al
    jae   zorvEntry386
    mov   $zorvNeedsDos3, %dx
    jmp   .Lrefuse
.Lneeds386:
    mov   $zorvNeeds386, %dx
.Lrefuse:
    push  %cs
    pop   %ds
    mov   $0x09, %ah
    int   $0x21
    mov   $0x4C01, %ax
    int   $0x21
    # DOS 1 has no function 4Ch: leave through the PSP's int 20h, which
    # wants CS to be the PSP.
    push  %es
    xor   %ax, %ax
    push  %ax
    lret

    # The end of the 8086 code; from here on the processor is a 386.
    .globl zorvEntry386
zorvEntry386:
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

extern "C" __attribute__((used)) void DosStart() {
  InitNearHeap(__bss_end, __heap_end);
  InitKeyboard(InitConsole());
  LoadLeadBytes();
#ifdef ZORV_MEASURE
  StartMeasuring();
#endif
  int argc;
  char** argv = SplitArguments(&argc);
  ProgramExit(ZorvMain(argc, argv));
}
