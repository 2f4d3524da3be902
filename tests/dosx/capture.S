# CAPTURE.COM PROGRAM [TAIL]: runs PROGRAM (ZORV.EXE, or LAUNCH.COM for a
# tail given byte for byte, tests/dos/launch.S) with the rest of its own
# command tail and with handles 1 and 2 on NUL, keeps every byte written to
# them through int 21h (function 40h on handle 1 or 2; 02h and 09h,
# standard output), and writes what it kept into OUT.TXT and ERR.TXT once
# the program has ended, closing each itself. DOSBox-X (the npm package
# emulators 8.4.2) traps now and then in DOS_CloseFile when DOS_Terminate
# closes a file the ending program wrote through a redirection
# (> OUT.TXT); a file closed by function 3Eh never did. Standard input
# stays what it was (< KEYS.TXT); DOS's own echo of a key read by function
# 01h goes to NUL, unkept. 8086 code only: it runs on every processor the
# tests emulate. The exit status is the program's; 255 when CAPTURE.COM
# itself failed.
#include "../dos/exec_child.inc"

    .code16
    # 8086 code: long conditional jumps become a short one around a jmp.
    .arch i8086,jumps
    .text
    .globl start
start:
    # A .COM owns all memory; keep 64 KiB so that EXEC has room.
    mov   $0x4A00, %ax
    mov   $0x1000, %bx
    int   $0x21
    jc    fail
    movw  $0, outLength
    movw  $0, errLength

    # The first word of our tail names the program; the rest is its tail.
    mov   $0x81, %si
1:  cmpb  $' ', (%si)
    jne   2f
    inc   %si
    jmp   1b
2:  mov   $program, %di
3:  mov   (%si), %al
    cmp   $' ', %al
    je    4f
    cmp   $0x0D, %al
    je    4f
    mov   %al, (%di)
    inc   %si
    inc   %di
    jmp   3b
4:  cmp   $program, %di
    je    fail
    movb  $0, (%di)
    mov   $childTail + 1, %di
    xor   %cx, %cx
5:  mov   (%si), %al
    cmp   $0x0D, %al
    je    6f
    mov   %al, (%di)
    inc   %si
    inc   %di
    inc   %cx
    jmp   5b
6:  movb  $0x0D, (%di)
    mov   %cl, childTail

    # Handles 1 and 2 onto NUL.
    mov   $0x3D01, %ax
    mov   $nulName, %dx
    int   $0x21
    jc    fail
    mov   %ax, %bx
    mov   $1, %cx
    mov   $0x4600, %ax
    int   $0x21
    jc    fail
    mov   $2, %cx
    mov   $0x4600, %ax
    int   $0x21
    jc    fail
    mov   $0x3E00, %ax
    int   $0x21

    # Our int 21h in front of DOS's.
    mov   $0x3521, %ax
    int   $0x21
    mov   %bx, old21
    mov   %es, old21 + 2
    push  %cs
    pop   %es
    mov   $0x2521, %ax
    mov   $handler, %dx
    int   $0x21

    # EXEC: our environment (segment 0), the tail after the program's name.
    xor   %ax, %ax
    EXEC_CHILD program, childTail
    pushf
    # DOS's int 21h back before anything else.
    push  %ds
    lds   old21, %dx
    mov   $0x2521, %ax
    int   $0x21
    pop   %ds
    popf
    jc    fail
    mov   $0x4D00, %ax
    int   $0x21
    mov   %al, status

    mov   $outName, %dx
    mov   $outData, %si
    mov   outLength, %cx
    call  save
    jc    fail
    mov   $errName, %dx
    mov   $errData, %si
    mov   errLength, %cx
    call  save
    jc    fail
    mov   status, %al
    mov   $0x4C, %ah
    int   $0x21

fail:
    mov   $0x4CFF, %ax
    int   $0x21

# Creates the file named at DX, writes CX bytes from SI and closes it.
# Carry set on a failure.
save:
    push  %cx
    mov   $0x3C00, %ax
    xor   %cx, %cx
    int   $0x21
    pop   %cx
    jc    1f
    mov   %ax, %bx
    mov   %si, %dx
    mov   $0x4000, %ax
    int   $0x21
    jc    1f
    mov   $0x3E00, %ax
    int   $0x21
1:  ret

# int 21h: writes to standard output and standard error are kept, the rest
# goes on to DOS.
handler:
    cmp   $0x40, %ah
    je    write
    cmp   $0x09, %ah
    je    string
    cmp   $0x02, %ah
    je    character
    ljmp  *%cs:old21
write:
    cmp   $1, %bx
    je    2f
    cmp   $2, %bx
    jne   3f
    push  %di
    mov   $errLength, %di
    jmp   4f
2:  push  %di
    mov   $outLength, %di
4:  push  %si
    mov   %dx, %si
    call  keep
    pop   %si
    pop   %di
    mov   %cx, %ax
    jmp   done
3:  ljmp  *%cs:old21
string:
    # Up to the "$", which is not written.
    push  %cx
    push  %si
    push  %di
    mov   %dx, %si
    xor   %cx, %cx
5:  cmpb  $'$', (%si)
    je    6f
    inc   %si
    inc   %cx
    jmp   5b
6:  mov   %dx, %si
    mov   $outLength, %di
    call  keep
    pop   %di
    pop   %si
    pop   %cx
    mov   $'$', %al
    jmp   done
character:
    push  %ds
    push  %cx
    push  %si
    push  %di
    push  %cs
    pop   %ds
    mov   %dl, oneByte
    mov   $oneByte, %si
    mov   $1, %cx
    mov   $outLength, %di
    call  keep
    pop   %di
    pop   %si
    pop   %cx
    pop   %ds
    mov   %dl, %al
done:
    # Carry clear in the flags the interrupt saved.
    push  %bp
    mov   %sp, %bp
    andw  $0xFFFE, 6(%bp)
    pop   %bp
    iret

# Appends CX bytes from DS:SI to the buffer whose length word is at CS:DI
# (its data follows the word); what does not fit is dropped.
keep:
    push  %ax
    push  %bx
    push  %cx
    push  %si
    push  %di
    push  %es
    push  %cs
    pop   %es
    mov   %di, %bx
    mov   $outCapacity, %ax
    cmp   $outLength, %bx
    je    7f
    mov   $errCapacity, %ax
7:  sub   %cs:(%bx), %ax
    cmp   %ax, %cx
    jbe   8f
    mov   %ax, %cx
8:  mov   %cs:(%bx), %di
    add   %cx, %cs:(%bx)
    lea   2(%bx, %di), %di
    cld
    rep movsb
    pop   %es
    pop   %di
    pop   %si
    pop   %cx
    pop   %bx
    pop   %ax
    ret

nulName:
    .asciz "NUL"
outName:
    .asciz "OUT.TXT"
errName:
    .asciz "ERR.TXT"

    .set  outCapacity, 0x4000
    .set  errCapacity, 0x2000
    .bss
old21:
    .skip 4
savedStack:
    .skip 2
block:
    .skip 14
status:
    .skip 1
program:
    .skip 128
childTail:
    .skip 130
oneByte:
    .skip 1
outLength:
    .skip 2
outData:
    .skip outCapacity
errLength:
    .skip 2
errData:
    .skip errCapacity
