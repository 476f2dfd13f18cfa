# Is this an 80386 or later, in real mode? Runs before anything that needs a
# 386, so it uses 8086 instructions only (smsw once the 8086 is ruled out).
#
# cpu_check16: 16-bit near call; AX = 0 (80386 or later in real mode),
#              1 (8086, 80186 or 80286), 2 (virtual-8086 or protected mode).
# vv_cpu_check: the same for C++ (32-bit near call, result in EAX).
# Flags and all other registers are kept.

        .code16
        .section .text.cpucheck, "ax"

        .globl cpu_check16
cpu_check16:
        pushw   %cx
        pushf
        popw    %ax
        movw    %ax, %cx                # entry flags, restored at the end

        # Bits 12-15 cannot be cleared on an 8086 or 80186.
        andw    $0x0FFF, %ax
        pushw   %ax
        popf
        pushf
        popw    %ax
        andw    $0xF000, %ax
        cmpw    $0xF000, %ax
        je      .Lbefore_386

        # From the 80286 on: protection enable set means a memory manager
        # runs us in virtual-8086 mode, or we are in protected mode.
        smsw    %ax
        testb   $0x01, %al
        jnz     .Lnot_real

        # Bits 12-15 cannot be set on an 80286 in real mode.
        movw    %cx, %ax
        orw     $0xF000, %ax
        pushw   %ax
        popf
        pushf
        popw    %ax
        testw   $0xF000, %ax
        jz      .Lbefore_386

        xorw    %ax, %ax
        jmp     .Ldone
.Lbefore_386:
        movw    $1, %ax
        jmp     .Ldone
.Lnot_real:
        movw    $2, %ax
.Ldone:
        pushw   %cx
        popf
        popw    %cx
        ret

        .globl vv_cpu_check
vv_cpu_check:
        call    cpu_check16
        movzwl  %ax, %eax
        retl

        .section .note.GNU-stack, "", @progbits
