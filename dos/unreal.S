# The flat memory window: DS, ES, FS and GS get a 4 GB limit while the
# processor stays in real mode, so that a segment register loaded with 0 and
# a 32-bit offset reach any physical address (the card's flash window, the
# heap blocks above the program's 64 KB).
#
# unreal_start and unreal_close are called from C++ code built with -m16:
# 32-bit near calls, so they return with retl.

        .code16

        .section .data.unreal, "aw"
        .balign 8
        .globl detection_gdt
detection_gdt:
        # limit 15-0   base 15-0   base 23-16 access flags+limit 19-16 base 31-24
        .byte 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00    # 0x00 null
        .byte 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x93, 0x00, 0x00    # 0x08 64 KB data
        .byte 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x93, 0x8F, 0x00    # 0x10 flat data, 4 GB

        .globl gdt_ptr
gdt_ptr:
        .word 0x0017                    # the table's 24 bytes less one
        .long 0                         # linear base, set by unreal_start

        .globl gdt_ptr_sv
gdt_ptr_sv:
        .word 0
        .long 0

        .globl OLD_ES, OLD_GS, OLD_FS
OLD_ES: .word 0
OLD_GS: .word 0
OLD_FS: .word 0

        .section .text.unreal, "ax"

        .globl unreal_start
unreal_start:
        pushw   %ds
        pushw   %es
        pushw   %gs
        pushw   %fs
        pushal

        xorl    %eax, %eax
        movw    %cs, %ax
        shll    $4, %eax
        addl    $detection_gdt, %eax
        movl    %eax, gdt_ptr+2

        # 32-bit operand forms: a 16-bit lgdt would drop the base's top byte.
        sgdtl   gdt_ptr_sv

        movw    %es, OLD_ES
        movw    %gs, OLD_GS
        movw    %fs, OLD_FS

        cli
        call    enable_a20
        lgdtl   gdt_ptr

        movl    %cr0, %eax
        orb     $0x01, %al
        movl    %eax, %cr0
        jmp     1f
1:
        movw    $0x10, %ax
        movw    %ax, %ds
        movw    %ax, %es
        movw    %ax, %gs
        movw    %ax, %fs

        movl    %cr0, %eax
        andb    $0xFE, %al
        movl    %eax, %cr0
        jmp     2f
2:
        popal
        popw    %fs
        popw    %gs
        popw    %es
        popw    %ds
        sti
        retl

# A20 through the keyboard controller: write output port (0xD1) with the
# gate bit set (0xDF), then a null command (0xFF). Every register is kept.
        .globl enable_a20
enable_a20:
        pushal
        call    a20_wait
        movb    $0xD1, %al
        outb    %al, $0x64
        call    a20_wait
        movb    $0xDF, %al
        outb    %al, $0x60
        call    a20_wait
        movb    $0xFF, %al
        outb    %al, $0x64
        call    a20_wait
        popal
        ret

# Reads the status port until its input-buffer-full bit (1) is clear, at
# most 65,536 times (CX counts down from 0); then goes on either way.
a20_wait:
        xorw    %cx, %cx
1:
        inb     $0x64, %al
        testb   $0x02, %al
        loopnz  1b
        ret

        .globl unreal_close
unreal_close:
        pushw   %ds
        pushal
        cli
        lgdtl   gdt_ptr

        movl    %cr0, %eax
        orb     $0x01, %al
        movl    %eax, %cr0
        jmp     1f
1:
        movw    $0x10, %ax
        movw    %ax, %ds
        movw    %ax, %es
        movw    %ax, %gs
        movw    %ax, %fs

        movl    %cr0, %eax
        andb    $0xFE, %al
        movl    %eax, %cr0
        jmp     2f
2:
        # DS now has base 0: the saved values are reached through CS.
        lgdtl   %cs:gdt_ptr_sv
        movw    %cs:OLD_ES, %es
        movw    %cs:OLD_GS, %gs
        movw    %cs:OLD_FS, %fs
        popal
        popw    %ds
        sti
        retl

        .section .note.GNU-stack, "", @progbits
