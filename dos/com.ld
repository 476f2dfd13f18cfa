/* A .COM program with a segment for its code and one for its data. DOS
   loads the file at offset 0x100 after the PSP: CS is the PSP's segment and
   holds the code, up to its 64 KB. The data segment (DS = ES = SS) starts
   where the code ends and holds read-only data, data, .bss and the stack,
   in 64 KB of its own. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

/* 6.5 KB: the deepest the program itself went on the emulated PC was some
   1.7 KB (an update with a failing read, the menu's dialogs); the rest, near
   three times that, is for the BIOS services and the interrupt handlers
   that run on it. */
VV_STACK_SIZE = DEFINED(VV_STACK_SIZE) ? VV_STACK_SIZE : 0x1A00;

/* DOS reads at most 0xFEFF bytes of a .COM file; MS-DOS refuses a longer one
   as too big for memory. */
VV_COM_FILE_MAX = 0xFEFF;

SECTIONS
{
  . = 0x100;
  .text : {
    KEEP(*(.text.start))
    *(.text .text.*)
  }
  /* Near calls and jumps keep EIP below 64 KB: past it a real-mode 386 faults. */
  ASSERT(. <= 0x10000, "the code exceeds its 64 KB segment")

  /* The data follows the code in the file from the next paragraph on. Its
     segment starts one paragraph earlier, so that no object lies at offset
     0, which a null pointer holds. __data_para: that segment less the PSP's;
     an object at DS:x is at PSP:(__data_para * 16 + x) in the file. */
  __data_para = ALIGN(., 16) / 16 - 1;
  . = 0x10;
  .rodata : AT(ADDR(.rodata) + __data_para * 16) { *(.rodata .rodata.*) }
  .data : AT(ADDR(.data) + __data_para * 16) {
    *(.data .data.*)
    . = ALIGN(16);
  }
  /* Static constructors would never run: crt0 calls none. */
  .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
  ASSERT(SIZEOF(.init_array) == 0, "a static object needs a constructor; crt0 runs none")
  .got : { *(.got .got.plt) }
  ASSERT(SIZEOF(.got) == 0, "position-independent code in a .COM")
  ASSERT(__data_para * 16 + . - 0x100 <= VV_COM_FILE_MAX,
         "code, read-only data and data exceed the 65,279 bytes of a .COM file")

  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.* COMMON)
    . = ALIGN(16);
    __bss_end = .;
  }
  . = __bss_end + VV_STACK_SIZE;
  . = ALIGN(16);
  __stack_top = .;
  /* SP wraps at 64 KB while ESP would not: the stack top must stay below. */
  ASSERT(__stack_top < 0x10000, "data, .bss and stack exceed the data segment's 64 KB")
  /* The memory the program keeps, from the PSP to the stack's top. */
  __image_paras = __data_para + __stack_top / 16;

  /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) }
}
