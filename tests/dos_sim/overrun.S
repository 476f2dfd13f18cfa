# OVERRUN.COM: keeps the first 512 bytes of its memory, gives DOS the rest,
# then writes where the first letter of its command tail says: "p" one
# byte past its block (the next block's control block), "e" the last byte
# of its own, "r" past its block again, then asks DOS for memory and puts
# the byte back. Exit 5 after the write, or DOS's error code when it
# refuses the memory.

        .code16
        .section .text.start, "ax"
        .globl _start
_start:
        movw    $0x01F0, %sp            # within what it keeps (SS = PSP)
        movb    $0x4A, %ah              # ES = PSP
        movw    $0x0020, %bx
        int     $0x21
        movb    0x82, %al               # the tail: a blank, then the letter
        cmpb    $'p', %al
        je      past
        cmpb    $'e', %al
        je      edge
        cmpb    $'r', %al
        je      asked
        jmp     done
past:
        notb    0x0200
        jmp     done
edge:
        notb    0x01FF
        jmp     done
asked:
        notb    0x0200
        movb    $0x48, %ah
        movw    $0x0001, %bx
        int     $0x21
        notb    0x0200                  # the flags stay the call's
        jnc     done
        movb    $0x4C, %ah              # AL: the error
        int     $0x21
done:
        movw    $0x4C05, %ax
        int     $0x21

        .section .note.GNU-stack, "", @progbits
