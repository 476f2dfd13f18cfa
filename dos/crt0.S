# Start-up of a .COM program: CS = DS = ES = SS = the PSP segment, IP = 0x100.
# Checks the processor and the memory, gives the data its own segment after
# the code (DS = ES = SS) with the stack above .bss, zeroes .bss, gives the
# rest of memory back to DOS (the heap), installs the Ctrl-C and
# critical-error handlers, runs dos_start and exits with its result as the
# ERRORLEVEL.

        .code16
        .section .text.start, "ax"

        .globl _start
_start:
        cld
        movw    %cs, %ax
        addw    $__data_para, %ax
        movw    %ax, %ds                # the messages are data
        call    cpu_check16             # 8086 code until it says otherwise
        testw   %ax, %ax
        jz      1f
        movw    $msg_no_386, %dx
        cmpw    $1, %ax
        je      .Lfail
        movw    $msg_not_real, %dx
        jmp     .Lfail
1:
        # DOS gave us memory up to the segment at PSP:2; code, data, .bss
        # and the stack must fit below it. ES is still the PSP.
        movw    %es:0x02, %bx
        movw    %es, %ax
        subw    %ax, %bx
        cmpw    $__image_paras, %bx
        jae     2f
        movw    $msg_memory, %dx
        jmp     .Lfail
2:
        movw    %ds, %ax
        movw    %ax, %ss                # no interrupt before the next instruction
        movl    $__stack_top, %esp      # the high word of ESP must be 0
        xorl    %ebp, %ebp

        movb    $0x4A, %ah              # resize our block (ES = PSP)
        movw    $__image_paras, %bx
        int     $0x21
        movzwl  %sp, %esp               # a BIOS or DOS may return it dirty

        movw    %ds, %ax
        movw    %ax, %es
        movl    $__bss_start, %edi
        movl    $__bss_end, %ecx
        subl    %edi, %ecx
        xorb    %al, %al
        addr32 rep stosb

        # DOS takes a handler's address in DS:DX: the handlers are code.
        pushw   %ds
        pushw   %cs
        popw    %ds
        movw    $0x2523, %ax            # Ctrl-C / Ctrl-Break
        movw    $on_break, %dx
        int     $0x21
        movzwl  %sp, %esp
        movw    $0x2524, %ax            # critical error
        movw    $on_critical_error, %dx
        int     $0x21
        movzwl  %sp, %esp
        popw    %ds

        calll   dos_start
        movb    $0x4C, %ah
        int     $0x21

.Lfail:
        movb    $0x09, %ah
        int     $0x21
        movw    $0x4C01, %ax
        int     $0x21

# Ctrl-C and Ctrl-Break are ignored: the program ends only through its own
# exit paths, which close the flat window, and never in the middle of a
# flash write. DOS restores both vectors from the PSP when we exit.
on_break:
        iret

# A failing disk or file call fails instead of asking "Abort, Retry, Fail?"
# over our screen: Fail (AL = 3) when DOS allows it (AH bit 3), else Ignore
# (bit 5) with the call marked failed for dos/intcall.S to report. Never
# Abort, which would end the program without its clean-up (the card's ROM
# base left set, a chip half programmed, INT 0Dh pointing into freed
# memory). A DOS that allows neither is given Retry a few times; then the
# handler returns to the program itself, which DOS allows: its own return
# frame dropped, the registers of the INT 21h call taken back, and the call
# ended failed (carry, 53h "fail on INT 24h"). DOS is whole again at the
# program's next call above 0Ch. DOS calls the handler on the stack of that
# INT 21h call, ours: SS is the data segment, DS whatever DOS left.
        .globl critical_ignored, critical_retries
on_critical_error:
        testb   $0x08, %ah
        jnz     .Lanswer_fail
        testb   $0x20, %ah
        jz      .Lretry
        movb    $1, %ss:critical_ignored
        movb    $0, %al
        iret
.Lretry:
        incb    %ss:critical_retries
        cmpb    $3, %ss:critical_retries
        ja      .Lback_to_program
        movb    $1, %al
        iret
.Lanswer_fail:
        movb    $3, %al
        iret
.Lback_to_program:
        addw    $6, %sp                 # DOS's IRET frame
        popw    %ax
        popw    %bx
        popw    %cx
        popw    %dx
        popw    %si
        popw    %di
        popw    %bp
        popw    %ds
        popw    %es
        movw    $0x53, %ax
        pushw   %bp
        movw    %sp, %bp
        orw     $0x0001, 6(%bp)         # the call's flags, above BP, IP and CS
        popw    %bp
        iret

        .section .data.start, "aw"
critical_ignored:       .byte 0         # a call's error was answered Ignore
critical_retries:       .byte 0         # Retry answers since the last call

        .section .rodata.start, "a"
msg_no_386:
        .ascii  "VEROVAVE needs an 80386 or later processor.\r\n$"
msg_not_real:
        .ascii  "VEROVAVE needs the processor in real mode: start DOS without a memory\r\n"
        .ascii  "manager (EMM386, JEMM386 or JEMMEX, QEMM) and outside Windows, and run\r\n"
        .ascii  "it again.\r\n$"
msg_memory:
        .ascii  "Not enough memory to run VEROVAVE.\r\n$"

        .section .note.GNU-stack, "", @progbits
