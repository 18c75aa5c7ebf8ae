/* Copies cartridge bytes into memory by programmed I/O, one word at a time. Like
 * the console's own loop it copies whole words only: a length that is not a
 * multiple of 4 leaves the last 1 to 3 bytes uncopied. */
#include "boot.h"

#define CART_UNCACHED 0xB0000000u

FIXED(Boot_PioCopy) void Boot_PioCopy(u32 rom, void* dst, u32 len) {
    const volatile u32* src = (const volatile u32*)(CART_UNCACHED | rom);
    u32* d = dst;
    for (u32 n = len >> 2; n != 0; n--) *d++ = *src++;
}
