# PROBE.COM: makes DOS calls named in PROBE.IN and writes what DOS
# returned to PROBE.OUT, so that a test can tell what the DOS under test does
# with a path byte for byte, apart from ZORV.EXE. PROBE.IN holds lines
# "<op> <path>" (CR LF or LF ended):
#   F  find first (4Eh, attributes 16h) and every find next (4Fh)
#   A  get attributes (4300h)     X  set attributes to 0 (4301h)
#   M  make directory (39h)       R  remove directory (3Ah)
#   C  change directory (3Bh)     D  delete file (41h)
#   T  canonical name (60h)       L  lead-byte table (6300h; path unused)
# Each call gives a 6-byte record: the op, the carry flag, AX, CX. A found
# entry follows its find's record as "E" and the 43-byte find record; a
# canonical name as 128 bytes; the lead-byte table as its first 16 bytes.
# A find's later records carry the op "N".
    .code16
    .text
    .globl start
start:
    movw  $0, outHandle
    mov   $0x3D00, %ax
    mov   $inName, %dx
    int   $0x21
    jc    done
    mov   %ax, %bx
    mov   $0x3F00, %ax
    mov   $4096, %cx
    mov   $input, %dx
    int   $0x21
    jc    done
    mov   %ax, inLength
    mov   $0x3E00, %ax
    int   $0x21
    mov   $0x3C00, %ax
    xor   %cx, %cx
    mov   $outName, %dx
    int   $0x21
    jc    done
    mov   %ax, outHandle
    mov   $0x1A00, %ax
    mov   $dta, %dx
    int   $0x21
    mov   $input, %si

nextLine:
    mov   $input, %ax
    add   inLength, %ax
    cmp   %ax, %si
    jae   done
    movb  (%si), %al
    mov   %al, op
    lea   2(%si), %dx
    mov   %dx, %di
1:  cmp   $input + 4096, %di
    jae   done
    cmpb  $0x0D, (%di)
    je    2f
    cmpb  $0x0A, (%di)
    je    2f
    inc   %di
    jmp   1b
2:  cmpb  $0x0D, (%di)
    jne   3f
    movb  $0, (%di)
    inc   %di
3:  movb  $0, (%di)
    inc   %di
    push  %di

    mov   op, %al
    cmp   $'F', %al
    je    doFind
    mov   $0x4300, %ax
    cmpb  $'A', op
    je    simple
    mov   $0x4301, %ax
    xor   %cx, %cx
    cmpb  $'X', op
    je    simple
    mov   $0x3900, %ax
    cmpb  $'M', op
    je    simple
    mov   $0x3A00, %ax
    cmpb  $'R', op
    je    simple
    mov   $0x3B00, %ax
    cmpb  $'C', op
    je    simple
    mov   $0x4100, %ax
    cmpb  $'D', op
    je    simple
    cmpb  $'T', op
    je    doTrue
    cmpb  $'L', op
    je    doLead
    jmp   lineDone

simple:
    int   $0x21
    call  record
    jmp   lineDone

doTrue:
    mov   %dx, %si
    mov   $canonical, %di
    mov   $0x6000, %ax
    int   $0x21
    call  record
    mov   $canonical, %dx
    mov   $128, %cx
    call  write
    jmp   lineDone

doLead:
    push  %ds
    mov   $0x6300, %ax
    int   $0x21
    mov   %ds, %bx
    pop   %ds
    pushf
    push  %ax
    # Copy 16 bytes from BX:SI into our own buffer.
    push  %ds
    push  %es
    mov   %ds, %ax
    mov   %ax, %es
    mov   %bx, %ds
    mov   $table, %di
    mov   $16, %cx
    cld
    rep movsb
    pop   %es
    pop   %ds
    pop   %ax
    popf
    call  record
    mov   $table, %dx
    mov   $16, %cx
    call  write
    jmp   lineDone

doFind:
    mov   $0x4E00, %ax
    mov   $0x16, %cx
    int   $0x21
4:  call  record
    jc    lineDone
    movb  $'E', op
    mov   $op, %dx
    mov   $1, %cx
    call  write
    mov   $dta, %dx
    mov   $43, %cx
    call  write
    movb  $'N', op
    mov   $0x4F00, %ax
    int   $0x21
    jmp   4b

lineDone:
    pop   %si
    jmp   nextLine

done:
    # Closed here, not left to the program's end.
    mov   outHandle, %bx
    test  %bx, %bx
    jz    6f
    mov   $0x3E00, %ax
    int   $0x21
6:  mov   $0x4C00, %ax
    int   $0x21

# Writes the record of the call that just returned: op, carry, AX, CX.
# Keeps the carry flag.
record:
    pushf
    mov   %ax, recAx
    mov   %cx, recCx
    movb  $0, recCarry
    jnc   5f
    movb  $1, recCarry
5:  mov   op, %al
    mov   %al, recOp
    mov   $recOp, %dx
    mov   $6, %cx
    call  write
    popf
    ret

# Writes CX bytes at DX to PROBE.OUT.
write:
    push  %ax
    push  %bx
    mov   outHandle, %bx
    mov   $0x4000, %ax
    int   $0x21
    pop   %bx
    pop   %ax
    ret

inName:
    .asciz "PROBE.IN"
outName:
    .asciz "PROBE.OUT"

    .bss
inLength:
    .skip 2
outHandle:
    .skip 2
op:
    .skip 1
recOp:
    .skip 1
recCarry:
    .skip 1
recAx:
    .skip 2
recCx:
    .skip 2
dta:
    .skip 64
canonical:
    .skip 128
table:
    .skip 16
input:
    .skip 4096
