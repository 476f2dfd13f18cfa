# CRITICAL.COM: reads 16 bytes of A:\X.BIN under an INT 24h handler that
# answers Fail whatever DOS allows. Exit 6: the read failed and the program
# went on; 7: it worked; 5: the file did not open; 8: the read failed but
# DOS told the handler something other than a read in the data area. A DOS
# that does not allow Fail aborts the program before any of them.

        .code16
        .section .text.start, "ax"
        .globl _start
_start:
        movw    $0x2524, %ax            # DS:DX, DS still the PSP's and the code's
        movw    $always_fail, %dx
        int     $0x21
        movw    %cs, %ax                # the data segment follows the code (dos/com.ld)
        addw    $__data_para, %ax
        movw    %ax, %ds
        movw    $0x3D00, %ax
        movw    $name, %dx
        int     $0x21
        jc      not_opened
        movw    %ax, %bx
        movb    $0x3F, %ah
        movw    $16, %cx
        movw    $buffer, %dx
        int     $0x21
        jc      read_failed
        movw    $0x4C07, %ax
        int     $0x21
read_failed:
        movb    handler_ah, %al
        andb    $0x07, %al              # bit 0 a write, bits 2-1 the area
        cmpb    $0x06, %al              # a read, data area
        jne     wrong_area
        movw    $0x4C06, %ax
        int     $0x21
wrong_area:
        movw    $0x4C08, %ax
        int     $0x21
not_opened:
        movw    $0x4C05, %ax
        int     $0x21

always_fail:
        pushw   %ds
        pushw   %bx
        movw    %cs, %bx
        addw    $__data_para, %bx
        movw    %bx, %ds
        movb    %ah, handler_ah
        popw    %bx
        popw    %ds
        movb    $3, %al
        iret

        .section .data.critical, "aw"
name:   .asciz  "A:\\X.BIN"
buffer: .space  16
handler_ah: .byte 0

        .section .note.GNU-stack, "", @progbits
