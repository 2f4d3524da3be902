/* ZORV.EXE: a 32-byte MZ header with no relocations, the code segment at
   offset 0, then the data segment (constants, data, bss, near heap, stack)
   at the next paragraph. The loader relocates SS itself; the start-up code
   derives DS and ES from CS the same way. */
OUTPUT_FORMAT(binary)
OUTPUT_ARCH(i386)
ENTRY(_start)

/* Room the near heap leaves for the stack at the top of the data segment:
   about 130 bytes a level, and DOS paths stop a walk near 35 levels. */
__stack_reserve = 8192;
__stack_top = 0xFFFC;

SECTIONS
{
  .header 0 : AT(0)
  {
    SHORT(0x5A4D)                          /* "MZ" */
    SHORT(__file_size % 512)               /* bytes in the last page */
    SHORT((__file_size + 511) / 512)       /* 512-byte pages */
    SHORT(0)                               /* relocation entries */
    SHORT(2)                               /* header paragraphs */
    SHORT(__extra_paragraphs)              /* minimum memory beyond the image */
    SHORT(__extra_paragraphs)              /* maximum: no more than needed */
    SHORT(__data_paragraphs)               /* SS, relative to the load segment */
    SHORT(__stack_top)                     /* SP */
    SHORT(0)                               /* checksum, unused */
    SHORT(_start)                          /* IP */
    SHORT(0)                               /* CS, relative */
    SHORT(0x1C)                            /* relocation table offset */
    SHORT(0)                               /* overlay */
    . = 32;
  }

  .text 0 : AT(32)
  {
    KEEP(*(.text.entry))
    *(.text .text.*)
  }
  __data_paragraphs = (SIZEOF(.text) + 15) / 16;

  .data 0 : AT(32 + __data_paragraphs * 16)
  {
    /* Offset 0 is the null pointer: no object may live there. */
    LONG(0)
    LONG(0)
    __data_start = .;
    *(.rodata .rodata.*)
    *(.data .data.*)
    . = ALIGN(2);
  }
  __file_size = 32 + __data_paragraphs * 16 + SIZEOF(.data);

  .bss (NOLOAD) :
  {
    __bss_start = .;
    *(.bss .bss.*)
    *(COMMON)
    . = ALIGN(2);
    __bss_end = .;
  }
  __heap_end = __stack_top - __stack_reserve;
  __extra_paragraphs = (0x10000 - SIZEOF(.data) + 15) / 16;

  /* Static constructors and destructors would never run: there is no C
     library to call them. The core must not have any. */
  .constructors (INFO) :
  {
    KEEP(*(.init_array .init_array.* .ctors .ctors.* .fini_array .fini_array.* .dtors .dtors.*))
  }

  /DISCARD/ :
  {
    *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.gcc_except_table*)
  }
}

ASSERT(SIZEOF(.constructors) == 0, "ZORV.EXE: static constructors or destructors are not supported")
ASSERT(__bss_end + 1024 <= __heap_end, "ZORV.EXE: data and bss leave no room for the near heap")
ASSERT(__file_size < 16384, "ZORV.EXE: the program must stay under 16 KB")
