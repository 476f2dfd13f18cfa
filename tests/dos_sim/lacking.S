# LACKING.COM: makes one call that the emulated PC does not provide, chosen
# by the first letter of its command tail, so that the run must end naming
# it. "x" makes a provided call instead: it exits with code 5.

        .code16
        .section .text.start, "ax"
        .globl _start
_start:
        movb    0x82, %al               # the tail: a blank, then the letter
        cmpb    $'d', %al
        je      date
        cmpb    $'v', %al
        je      video_mode
        cmpb    $'k', %al
        je      key_check
        cmpb    $'p', %al
        je      pci_byte
        cmpb    $'c', %al
        je      clock
        cmpb    $'i', %al
        je      port_in
        cmpb    $'w', %al
        je      word_out
        cmpb    $'r', %al
        je      reset
        cmpb    $'s', %al
        je      two_sectors
        movw    $0x4C05, %ax
        int     $0x21

date:                                   # DOS: set date
        movw    $0x2B00, %ax
        int     $0x21
        jmp     done
video_mode:                             # BIOS: set video mode 3
        movw    $0x0003, %ax
        int     $0x10
        jmp     done
key_check:                              # BIOS: is a key waiting?
        movw    $0x0100, %ax
        int     $0x16
        jmp     done
pci_byte:                               # PCI BIOS: read a configuration byte
        movw    $0xB108, %ax
        int     $0x1A
        jmp     done
clock:                                  # a vector no service sits on
        xorw    %ax, %ax
        int     $0x08
        jmp     done
port_in:                                # the speaker's port
        inb     $0x61, %al
        jmp     done
word_out:                               # a 16-bit output: the card has none
        movw    $0xD014, %dx
        outw    %ax, %dx
        jmp     done
reset:                                  # a reset pulse through the keyboard controller
        movb    $0xFE, %al
        outb    %al, $0x64
        jmp     done
two_sectors:                            # INT 13h: two sectors in one call
        movw    $0x0202, %ax
        movw    $0x0001, %cx
        xorw    %dx, %dx
        movw    $0x1000, %bx
        int     $0x13
done:
        movw    $0x4C00, %ax
        int     $0x21

        .section .note.GNU-stack, "", @progbits
