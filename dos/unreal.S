# The flat memory window: DS, ES, FS and GS get a 4 GB limit while the
# processor stays in real mode, so that a segment register loaded with 0 and
# a 32-bit offset reach any physical address (the card's flash window, the
# heap blocks above the program's 64 KB).
#
# unreal_start and unreal_close are called from C++ code built with -m16:
# 32-bit near calls, so they return with retl. A20 is dos/a20.cpp's.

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

        .globl unreal_open
unreal_open:    .byte 0                 # the limits are to be kept
nmi_guard:      .byte 0                 # NMI was on at start: masked around each switch
old_int0d:      .long 0                 # offset, segment

        .section .text.unreal, "ax"

        .globl unreal_start
unreal_start:
        pushw   %ds
        pushw   %es
        pushw   %gs
        pushw   %fs
        pushal

        xorl    %eax, %eax
        movw    %ds, %ax                # the table is data
        shll    $4, %eax
        addl    $detection_gdt, %eax
        movl    %eax, gdt_ptr+2

        # 32-bit operand forms: a 16-bit lgdt would drop the base's top byte.
        sgdtl   gdt_ptr_sv

        movw    %es, OLD_ES
        movw    %gs, OLD_GS
        movw    %fs, OLD_FS

        # Interrupt 13 is IRQ5's vector in real mode: a window read that
        # meets a 64 KB limit (someone returned from protected mode as
        # Intel's manual asks) lands there.
        xorw    %ax, %ax
        movw    %ax, %es
        movl    %es:0x34, %eax
        movl    %eax, old_int0d
        pushw   %ds
        pushw   %cs                     # DOS takes the handler's address in DS:DX
        popw    %ds
        movw    $0x250D, %ax
        movw    $on_limit_fault, %dx
        int     $0x21
        popw    %ds
        movzwl  %sp, %esp               # a BIOS or DOS may return it dirty

        # NMI's mask is bit 7 of the CMOS index port, which only some
        # chipsets read back: NMI is masked around the switches only when
        # port 70h says it is on; one that reads FFh (write-only, as on the
        # AT) or masked is left alone, so NMI always ends as it started.
        inb     $0x70, %al
        notb    %al
        shrb    $7, %al
        movb    %al, nmi_guard

        call    unreal_limits
        movb    $1, unreal_open

        popal
        popw    %fs
        popw    %gs
        popw    %es
        popw    %ds
        retl

# The protected-mode round trip that gives DS, ES, FS and GS a 4 GB limit;
# they keep their values. Run again after every interrupt the program makes
# (dos/intcall.S), since BIOS and DOS code may reload 64 KB limits. A 16-bit
# near call; every register and the flags are kept; NMI is masked while the
# processor is in protected mode, where its real-mode vector means nothing.
# Each write to port 70h is followed by a read of 71h, as the RT/CMOS RAM
# needs, and leaves the index at status register D, where BIOSes keep it.
# Only the program's own code calls it, on its own stack: its variables are
# reached through SS, the data segment, since DS is the caller's and is lost
# in protected mode.
        .globl unreal_limits
unreal_limits:
        pushfw
        pushw   %ds
        pushw   %es
        pushw   %fs
        pushw   %gs
        pushl   %eax
        cli
        cmpb    $0, %ss:nmi_guard
        je      0f
        movb    $0x8D, %al              # NMI off (bit 7), CMOS index D
        outb    %al, $0x70
        inb     $0x71, %al
0:
        lgdtl   %ss:gdt_ptr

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
        cmpb    $0, %ss:nmi_guard
        je      3f
        movb    $0x0D, %al              # NMI on again
        outb    %al, $0x70
        inb     $0x71, %al
3:
        popl    %eax
        popw    %gs
        popw    %fs
        popw    %es
        popw    %ds
        popfw
        ret

# INT 0Dh while the window is open: a fault of this program's own code is
# a read that met a lost limit (it makes no other), so the limits are loaded
# again and the read runs again, as often as they are lost. IRQ5 in service
# (the PIC's in-service register, OCW3 0Bh) or a fault elsewhere belongs to
# the vector found at start. Only a fault of our own code has our stack,
# whose SS reaches the data segment.
on_limit_fault:
        pushl   %eax
        movb    $0x0B, %al
        outb    %al, $0x20
        inb     $0x20, %al
        testb   $0x20, %al
        jnz     .Lpass_on
        pushw   %bp
        movw    %sp, %bp
        movw    8(%bp), %ax             # the faulting CS, above BP, EAX and IP
        popw    %bp
        pushw   %bx
        movw    %cs, %bx
        cmpw    %ax, %bx
        popw    %bx
        jne     .Lpass_on
        cmpb    $0, %ss:unreal_open
        je      .Lpass_on
        popl    %eax
        call    unreal_limits
        iret
.Lpass_on:
        # The vector found at start takes the place of the saved EAX, and a
        # far return goes there with every register and the fault's frame as
        # they came. The data segment is found from CS: SS may be anyone's.
        pushw   %ds
        pushw   %bp
        movw    %cs, %ax
        addw    $__data_para, %ax
        movw    %ax, %ds
        movw    %sp, %bp
        movl    old_int0d, %eax
        xchgl   %eax, 4(%bp)            # above BP and DS
        popw    %bp
        popw    %ds
        lretw

        .globl unreal_close
unreal_close:
        pushw   %ds
        pushal
        movb    $0, unreal_open
        pushw   %ds
        ldsw    old_int0d, %dx
        movw    $0x250D, %ax
        int     $0x21
        movzwl  %sp, %esp
        popw    %ds

        call    unreal_limits
        lgdtl   gdt_ptr_sv
        movw    OLD_ES, %es
        movw    OLD_GS, %gs
        movw    OLD_FS, %fs
        popal
        popw    %ds
        retl

        .section .note.GNU-stack, "", @progbits
