/* A .COM program: one 64 KB segment, loaded at offset 0x100 after the PSP.
   Code, read-only data, data, .bss and the stack all live in it. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

/* 6.5 KB: the deepest the program itself went on the emulated PC was some
   1.7 KB (an update with a failing read, the menu's dialogs); the rest, near
   three times that, is for the BIOS services and the interrupt handlers
   that run on it. */
VV_STACK_SIZE = DEFINED(VV_STACK_SIZE) ? VV_STACK_SIZE : 0x1A00;

/* The PSP's command tail: a length byte, the text and a carriage return. */
vv_psp_tail = 0x80;

SECTIONS
{
  . = 0x100;
  .text : {
    KEEP(*(.text.start))
    *(.text .text.*)
  }
  .rodata : { *(.rodata .rodata.*) }
  .data : { *(.data .data.*) }
  /* Static constructors would never run: crt0 calls none. */
  .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
  ASSERT(SIZEOF(.init_array) == 0, "a static object needs a constructor; crt0 runs none")
  .got : { *(.got .got.plt) }
  ASSERT(SIZEOF(.got) == 0, "position-independent code in a .COM")

  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.* COMMON)
    . = ALIGN(16);
    __bss_end = .;
  }
  . = __bss_end + VV_STACK_SIZE;
  . = ALIGN(16);
  __stack_top = .;
  __image_paras = __stack_top / 16;
  /* SP wraps at 64 KB while ESP would not: the stack top must stay below. */
  ASSERT(__stack_top < 0x10000, "code, data, .bss and stack exceed the 64 KB segment")

  /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) }
}
