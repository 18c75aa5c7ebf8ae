/* Byte loops for copying and filling memory. The compiler calls these by name too. */
#include "ultra.h"

void* memcpy(void* dst, const void* src, size_t n) {
    u8* d = dst;
    const u8* s = src;
    while (n--) *d++ = *s++;
    return dst;
}

void* memset(void* dst, int c, size_t n) {
    u8* d = dst;
    while (n--) *d++ = (u8)c;
    return dst;
}
