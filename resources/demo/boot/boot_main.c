/* Loads the main code image: reads the chunk table from the cartridge, copies each
 * packed chunk into the staging area and unpacks it to its place in the image, then
 * clears the image's zero-initialised data and enters the game. */
#include "boot.h"
#include "layout.h"
#include "ultra.h"

static u32 chunk_offsets[BOOT_MAX_CHUNKS];

static void boot_halt(void) {
    for (;;) {
    }
}

static u32 read_be32(const u8* p) {
    return ((u32)p[0] << 24) | ((u32)p[1] << 16) | ((u32)p[2] << 8) | p[3];
}

FIXED(Boot_Main) void Boot_Main(void) {
    u8* stage = (u8*)BOOT_STAGE_ADDR;
    u32 table = LAYOUT_VALUE(_chunk_table_rom);
    u8* image = (u8*)_main_vram;

    Boot_PioCopy(table, stage, 4);
    u32 count = read_be32(stage);
    if (count == 0 || count > BOOT_MAX_CHUNKS) boot_halt();
    Boot_PioCopy(table + 4, stage, count * 4);
    for (u32 i = 0; i < count; i++) chunk_offsets[i] = read_be32(stage + 4 * i);

    for (u32 i = 0; i < count; i++) {
        u32 rom = table + chunk_offsets[i];
        Boot_PioCopy(rom, stage, ERZ_HEADER_SIZE);
        /* The exact length: a copy ends on whole words, as the console's PIO loop does. */
        Boot_PioCopy(rom, stage, ERZ_HEADER_SIZE + read_be32(stage + 8));
        Erz_Unpack(stage, image + i * BOOT_CHUNK_SPAN);
    }

    memset(_main_bss_start, 0, (size_t)(_main_bss_end - _main_bss_start));
    GameEntry();
}
