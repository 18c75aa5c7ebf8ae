/* One contiguous image from 0x00400000: code first (the start routine leading), then read-only data,
 * data (on its own pages) and zero-filled data, so that a flat copy of the image is the program's memory. */
ENTRY(__start)
SECTIONS
{
  . = 0x00400000;
  .text : { *(.text.start) *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) }
  . = ALIGN(0x1000); /* written data on pages of its own, apart from code */
  .data : { *(.data .data.*) *(.sdata .sdata.*) }
  .bss : { *(.sbss .sbss.*) *(.bss .bss.*) *(COMMON) }
  /DISCARD/ : { *(.MIPS.abiflags) *(.reginfo) *(.note*) *(.pdr) *(.comment) *(.gnu.attributes) *(.eh_frame*) *(.mdebug*) }
}
