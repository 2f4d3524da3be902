# LAUNCH.COM: runs a program the way the DOS tests need and DOSBox's shell
# cannot: with a command tail and its length byte given byte for byte, an
# environment of its own, keys already in the BIOS keyboard buffer, and
# standard error sent to a file. Everything comes from LAUNCH.DAT in the
# current directory:
#     0  128 bytes  the command tail as a PSP holds it: length byte, text
#   128   64 bytes  the program to run, NUL-terminated
#   192   64 bytes  where handle 2 goes, NUL-terminated; empty: left alone
#   256    1 byte   how many keys follow (at most 15, the buffer's room)
#   257   30 bytes  the keys, a word each: character, then scan code
#   304     ...     the environment: NAME=value strings, each NUL-ended,
#                   then one more NUL
# The exit status is the program's; 255 when LAUNCH.COM itself failed.
#include "exec_child.inc"

    .code16
    .text
    .globl start
start:
    # A .COM owns all memory; keep its own 64 KiB so that EXEC has room.
    mov   $0x4A00, %ax
    mov   $0x1000, %bx
    int   $0x21
    jc    fail

    mov   $0x3D00, %ax
    mov   $datName, %dx
    int   $0x21
    jc    fail
    mov   %ax, %bx
    mov   $0x3F00, %ax
    mov   $0x8000, %cx
    mov   $data, %dx
    int   $0x21
    jc    fail
    mov   $0x3E00, %ax
    int   $0x21

    # Keys, as if typed ahead.
    movzbw data + 256, %di
    mov   $data + 257, %si
1:  test  %di, %di
    jz    2f
    mov   (%si), %cx
    mov   $0x0500, %ax
    int   $0x16
    add   $2, %si
    dec   %di
    jmp   1b
2:
    # Handle 2 into a new file; the program inherits it.
    cmpb  $0, data + 192
    je    3f
    mov   $0x3C00, %ax
    xor   %cx, %cx
    mov   $data + 192, %dx
    int   $0x21
    jc    fail
    mov   %ax, %bx
    mov   $2, %cx
    mov   $0x4600, %ax
    int   $0x21
    jc    fail
    mov   $0x3E00, %ax
    int   $0x21
3:
    # The environment's segment; the tail as LAUNCH.DAT gives it.
    mov   $data + 304, %ax
    shr   $4, %ax
    mov   %cs, %dx
    add   %dx, %ax
    EXEC_CHILD data + 128, data
    jc    fail
    mov   $0x4D00, %ax
    int   $0x21
    mov   $0x4C, %ah
    int   $0x21

fail:
    mov   $0x0900, %ax
    mov   $failText, %dx
    int   $0x21
    mov   $0x4CFF, %ax
    int   $0x21

datName:
    .asciz "LAUNCH.DAT"
failText:
    .ascii "LAUNCH.COM failed\r\n$"

    .bss
savedStack:
    .skip 2
block:
    .skip 14
    # The environment must start on a paragraph.
    .balign 16
data:
    .skip 0x8000
