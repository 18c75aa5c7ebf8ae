/* The packed-chunk unpacker: dispatches on the container's method byte. A container
 * with another magic or method is left alone. */
#include "boot.h"

FIXED(Erz_Unpack) void Erz_Unpack(const u8* src, u8* dst) {
    if (!((src[0] == 'E' && src[1] == 'R' && src[2] == 'Z') ||
          (src[0] == 'R' && src[1] == 'N' && src[2] == 'C')))
        return;
    switch (src[3]) {
    case 1:
        Erz_UnpackMethod1(src, dst);
        break;
    case 2:
        Erz_UnpackMethod2(src, dst);
        break;
    default:
        break;
    }
}
