# Software interrupts for C++: each vv_intNN(IntRegs*) loads the registers
# from the record, runs INT NN, and stores the registers and flags back.
# All 32-bit registers and DS, ES, FS, GS are kept: BIOS and DOS code may
# use the high halves without saving them. Layout: dos/intcall.h.
# After each call: ESP's high word cleared, the flat window's limits loaded
# again, a call whose disk error was ignored reported as failed. The service
# may leave DS at any value: the program's own variables are reached through
# SS, the data segment.

        .code16
        .section .text.intcall, "ax"

        .macro  INTCALL name, number
        .globl  \name
\name:
        pushal
        pushw   %ds
        pushw   %es
        pushw   %fs
        pushw   %gs
        movl    44(%esp), %ebp          # IntRegs*: above 32 + 4 * 2 + return
        pushl   %ebp
        movl    %ds:0(%ebp), %eax
        movl    %ds:4(%ebp), %ebx
        movl    %ds:8(%ebp), %ecx
        movl    %ds:12(%ebp), %edx
        movl    %ds:16(%ebp), %esi
        movl    %ds:20(%ebp), %edi
        movw    %ds:26(%ebp), %es
        movw    %ds:24(%ebp), %ds
        int     $\number
        # Some BIOSes return with the high word of ESP set; the compiled
        # code addresses its stack through ESP.
        movzwl  %sp, %esp
        pushfw                          # the service's flags
        # ... and may have left 64 KB limits behind (a return from protected
        # mode): the flat window needs its 4 GB again.
        cmpb    $0, %ss:unreal_open
        je      3f
        call    unreal_limits
3:
        # A disk error that the critical-error handler answered Ignore: DOS
        # says the call worked; it did not ("fail on INT 24h", carry set).
        movb    $0, %ss:critical_retries
        cmpb    $0, %ss:critical_ignored
        je      4f
        movb    $0, %ss:critical_ignored
        movw    $0x53, %ax
        orw     $1, (%esp)
4:
        cld
        pushw   %ds
        movw    %ss, %bp
        movw    %bp, %ds
        movl    4(%esp), %ebp           # IntRegs* again
        movl    %eax, %ds:0(%ebp)
        movl    %ebx, %ds:4(%ebp)
        movl    %ecx, %ds:8(%ebp)
        movl    %edx, %ds:12(%ebp)
        movl    %esi, %ds:16(%ebp)
        movl    %edi, %ds:20(%ebp)
        movw    %es, %ds:26(%ebp)
        popw    %ax
        movw    %ax, %ds:24(%ebp)
        popw    %ax
        movw    %ax, %ds:28(%ebp)
        popl    %ebp
        popw    %gs
        popw    %fs
        popw    %es
        popw    %ds
        popal
        retl
        .endm

        INTCALL vv_int10, 0x10
        INTCALL vv_int13, 0x13
        INTCALL vv_int16, 0x16
        INTCALL vv_int15, 0x15
        INTCALL vv_int1a, 0x1A
        INTCALL vv_int21, 0x21
        INTCALL vv_int2f, 0x2F

        .section .note.GNU-stack, "", @progbits
