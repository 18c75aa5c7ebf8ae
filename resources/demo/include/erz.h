/* The packed-chunk container the boot unpacks: an 18-byte big-endian header
 * ("ERZ" or "RNC", method, unpacked size, packed size, two CRC-16 values, two
 * unused bytes) followed by the packed bytes. */
#ifndef ZANTH_DEMO_ERZ_H
#define ZANTH_DEMO_ERZ_H

#include "ultra.h"

#define ERZ_HEADER_SIZE 18u
/* Bytes past the packed data read as zero up to this many bytes. */
#define ERZ_TAIL_SLACK 8u

/* What one method decoder reads: the packed bytes and their size. */
typedef struct ErzInput {
    const u8* data;
    u32 size;
} ErzInput;

static inline u32 erz_be32(const u8* p) {
    return ((u32)p[0] << 24) | ((u32)p[1] << 16) | ((u32)p[2] << 8) | p[3];
}

/* Byte i of the packed data; zero past its end. */
static inline u32 erz_byte(const ErzInput* in, u32 i) {
    return i < in->size ? in->data[i] : 0u;
}

#endif
