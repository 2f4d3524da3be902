# CALLS.COM: makes 10,000 int 21h calls of one function, for the price of a
# single DOS call under each DOSBox setting. The function is the two hex
# digits of the command tail, as in CALLS 0B (the key poll) or CALLS 2F;
# AL is 0 and DS:DX points at the command tail, so 1Ah keeps the DTA
# where it already is. CALLS LOOP makes no call: 10,000 rounds of 100
# loop instructions, the speed of the emulated processor itself.
    .code16
    .text
    .globl start
start:
    cmpb  $'L', 0x82
    je    busy
    mov   $0x82, %si            # after the blank DOS puts first
    call  digit
    mov   %al, %bh
    call  digit
    mov   $4, %cl
    shl   %cl, %bh
    or    %al, %bh
    mov   $10000, %cx
1:  mov   %bh, %ah
    xor   %al, %al
    mov   $0x80, %dx
    push  %cx
    push  %bx
    int   $0x21
    pop   %bx
    pop   %cx
    loop  1b
    jmp   done
busy:
    mov   $10000, %dx
2:  mov   $100, %cx
3:  loop  3b
    dec   %dx
    jnz   2b
done:
    mov   $0x4C00, %ax
    int   $0x21

# Reads one hex digit at SI (0-9, A-F) into AL.
digit:
    lodsb
    sub   $0x30, %al
    cmp   $9, %al
    jbe   4f
    sub   $7, %al
4:  ret
