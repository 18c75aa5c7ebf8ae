/* The packed-chunk unpacker: dispatches on the container's method byte. The two
 * method routines are served by the host's decoder, which the class recipe binds
 * in their place; their bodies here are stand-ins that stop at a break instruction
 * when reached unreplaced, rather than leave a chunk undecoded without a sign. */
#include "boot.h"

static void unpack_failed(void) {
    __asm__ volatile("break 1");
}

FIXED(Erz_Unpack) void Erz_Unpack(const u8* src, u8* dst) {
    switch (src[3]) {
    case 1:
        Erz_UnpackMethod1(src, dst);
        break;
    case 2:
        Erz_UnpackMethod2(src, dst);
        break;
    default:
        unpack_failed();
        break;
    }
}

FIXED(Erz_UnpackMethod2) void Erz_UnpackMethod2(const u8* src, u8* dst) {
    (void)src;
    (void)dst;
    unpack_failed();
}

FIXED(Erz_UnpackMethod1) void Erz_UnpackMethod1(const u8* src, u8* dst) {
    (void)src;
    (void)dst;
    unpack_failed();
}
