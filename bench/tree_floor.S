# TREEFLR.COM: the least a DOS program pays to delete a tree with the calls
# zorv must make: before every search call the key poll (0Bh), and around
# it the transfer area pointed at the level's own find record and put back
# (2Fh, 1Ah, then 1Ah again). Each directory is searched for everything
# (mask 17h), "." and ".." are skipped, files are deleted (41h) and each
# subdirectory is walked first and then removed (3Ah); the directory named
# stays. The directory comes from the command tail, as in TREEFLR D:\T (no
# blanks inside, at most 60 characters); its files must be normal files.
# Nothing else is checked: it is the floor the benchmark measures against.
#include "command_tail.inc"

    .code16
    .text
    .globl start
start:
    copy_command_tail path
    movb  $0, (%di)
    call  walk
    mov   $0x4C00, %ax
    int   $0x21

# Walks the directory whose path ends at DI (its NUL). The frame holds the
# level's find record and what the search calls keep.
    .set  RECORD, -44           # 43 bytes
    .set  END, -46              # where the directory's path ends
    .set  DTA_OFFSET, -48       # the transfer area before the call
    .set  DTA_SEGMENT, -50
walk:
    push  %bp
    mov   %sp, %bp
    sub   $50, %sp
    mov   %di, END(%bp)
    movl  $0x2E2A5C, (%di)      # "\*." and the last two bytes below
    movw  $0x2A, 3(%di)         # "*", NUL
    mov   $0x4E00, %ax
    mov   $0x17, %cx
    mov   $path, %dx
    call  search
    jmp   4f
next:
    mov   $0x4F00, %ax
    call  search
4:  jc    done
    lea   RECORD+0x1E(%bp), %si
    cmpb  $0x2E, (%si)          # "." and "..": only directories begin so
    je    next
    mov   END(%bp), %di
    movb  $0x5C, (%di)
    inc   %di
5:  lodsb
    stosb
    test  %al, %al
    jnz   5b
    testb $0x10, RECORD+0x15(%bp)
    jz    file
    dec   %di
    call  walk
    mov   $0x3A00, %ax
    mov   $path, %dx
    int   $0x21
    jmp   next
file:
    mov   $0x4100, %ax
    mov   $path, %dx
    int   $0x21
    jmp   next
done:
    mov   END(%bp), %di
    movb  $0, (%di)
    mov   %bp, %sp
    pop   %bp
    ret

# Polls the keyboard, then makes the search call AX (CX and DX as it takes
# them) into the record of the frame at BP; returns its carry flag.
search:
    push  %ax
    mov   $0x0B00, %ax
    int   $0x21
    mov   $0x2F00, %ax
    int   $0x21
    mov   %bx, DTA_OFFSET(%bp)
    mov   %es, DTA_SEGMENT(%bp)
    push  %ds
    pop   %es
    push  %dx
    lea   RECORD(%bp), %dx
    mov   $0x1A00, %ax
    int   $0x21
    pop   %dx
    pop   %ax
    int   $0x21
    pushf
    push  %ds
    mov   DTA_OFFSET(%bp), %dx
    mov   DTA_SEGMENT(%bp), %ds
    mov   $0x1A00, %ax
    int   $0x21
    pop   %ds
    popf
    ret

    .bss
path:
    .skip 128
