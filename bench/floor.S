# FLOOR.COM: the least a DOS program can do to delete every file in one
# directory: find-first, then delete and find-next until the search ends.
# The directory comes from the command tail, as in FLOOR D:\T (no blanks
# inside, at most 100 characters); its files must be normal files.
# Nothing is checked: it is the floor the benchmark measures against.
#include "command_tail.inc"

    .code16
    .text
    .globl start
start:
    copy_command_tail path
    movb  $0x5C, (%di)
    inc   %di
    mov   %di, %bp              # where each found name goes
    movl  $0x002A2E2A, (%di)    # "*.*", NUL

    # One DTA for the whole run, outside the command tail.
    mov   $0x1A00, %ax
    mov   $dta, %dx
    int   $0x21

    mov   $0x4E00, %ax
    xor   %cx, %cx
    mov   $path, %dx
    int   $0x21
    jc    done
next:
    # Append the found name (DTA+1Eh, NUL-terminated) and delete.
    mov   $dta + 0x1E, %si
    mov   %bp, %di
4:  lodsb
    stosb
    test  %al, %al
    jnz   4b
    mov   $0x4100, %ax
    mov   $path, %dx
    int   $0x21
    mov   $0x4F00, %ax
    int   $0x21
    jnc   next
done:
    mov   $0x4C00, %ax
    int   $0x21

    .bss
dta:
    .skip 43
path:
    .skip 128
