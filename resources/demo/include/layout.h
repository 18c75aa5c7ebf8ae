/* Addresses and sizes that the linker script of each code layout defines, and the
 * demo's fixed places in guest memory. */
#ifndef ZANTH_DEMO_LAYOUT_H
#define ZANTH_DEMO_LAYOUT_H

/* Linker-script symbols: use their addresses, never their contents. */
extern char _main_vram[];       /* guest address of the main code image */
extern char _main_size[];       /* its length in bytes */
extern char _chunk_table_rom[]; /* ROM offset of its chunk table */
extern char _main_bss_start[];  /* zeroed by the boot before the game starts */
extern char _main_bss_end[];
extern char _boot_stack_top[];

#define LAYOUT_VALUE(sym) ((u32)(sym))

/* Where the boot stages each packed chunk before unpacking it: far from the main
 * image, which the unpacked chunks overwrite. */
#define BOOT_STAGE_ADDR 0x80200000u
#define BOOT_CHUNK_SPAN 0x10000u /* bytes of main image per chunk */
#define BOOT_MAX_CHUNKS 64u

/* The console's boot words. */
#define OS_TV_TYPE_ADDR 0x80000300u

/* Frame buffers: 320 x 240, 16 bits per pixel. */
#define DEMO_SCREEN_W 320
#define DEMO_SCREEN_H 240
#define DEMO_FB0_ADDR 0x80400000u
#define DEMO_FB1_ADDR 0x80440000u
#define DEMO_ZB_ADDR 0x80480000u

#endif
