/* Method 2 of the packed-chunk container: a bit stream read most significant bit
 * first from single bytes, with literal bytes, offsets and lengths inline in the
 * same byte stream. A damaged stream stops the unpacking where it is found. */
#include "boot.h"

typedef struct M2 {
    ErzInput in;
    u32 pos;  /* next byte */
    u32 cur;  /* current byte, shifted left as its bits are used */
    u32 left; /* bits left in cur */
    u32 bad;  /* a read went past the slack after the packed data */
} M2;

static u32 m2_byte(M2* s) {
    if (s->pos >= s->in.size + ERZ_TAIL_SLACK) {
        s->bad = 1;
        return 0;
    }
    return erz_byte(&s->in, s->pos++);
}

static u32 m2_bit(M2* s) {
    if (s->left == 0) {
        s->cur = m2_byte(s);
        s->left = 8;
    }
    u32 bit = (s->cur >> 7) & 1u;
    s->cur = (s->cur << 1) & 0xFFu;
    s->left--;
    return bit;
}

static u32 m2_offset(M2* s) {
    u32 hi = 0;
    if (m2_bit(s)) {
        u32 q = m2_bit(s);
        u32 r = m2_bit(s);
        if (!r) {
            hi = q ? 1u : 2u + m2_bit(s);
        } else {
            u32 x = 4u + 2u * q + m2_bit(s);
            hi = m2_bit(s) ? x : 2u * x + m2_bit(s);
        }
    }
    return ((hi << 8) | m2_byte(s)) + 1u;
}

FIXED(Erz_UnpackMethod2) void Erz_UnpackMethod2(const u8* src, u8* dst) {
    M2 s = {{src + ERZ_HEADER_SIZE, erz_be32(src + 8)}, 0, 0, 0, 0};
    const u32 limit = erz_be32(src + 4) + 0x10000u;
    u8* out = dst;

    s.cur = (m2_byte(&s) << 2) & 0xFFu;
    s.left = 6;
    while (!s.bad && (u32)(out - dst) <= limit) {
        u32 length;
        u32 distance;
        if (!m2_bit(&s)) {
            *out++ = (u8)m2_byte(&s);
            continue;
        }
        if (!m2_bit(&s)) {
            u32 w = m2_bit(&s);
            if (!m2_bit(&s)) {
                length = 4u + w;
            } else {
                length = 6u + 2u * w + m2_bit(&s);
                if (length == 9u) {
                    u32 k = 0;
                    for (u32 i = 0; i < 4; i++) k = (k << 1) | m2_bit(&s);
                    u32 run = 4u * k + 12u;
                    if (s.pos + run > s.in.size + ERZ_TAIL_SLACK) return;
                    for (; run != 0; run--) *out++ = (u8)m2_byte(&s);
                    continue;
                }
            }
            distance = m2_offset(&s);
        } else if (!m2_bit(&s)) {
            length = 2;
            distance = m2_byte(&s) + 1u;
        } else if (!m2_bit(&s)) {
            length = 3;
            distance = m2_offset(&s);
        } else {
            u32 l = m2_byte(&s);
            if (l == 0) {
                if (m2_bit(&s)) continue;
                return;
            }
            length = l + 8u;
            distance = m2_offset(&s);
        }
        if (s.bad || distance > (u32)(out - dst)) return;
        for (; length != 0; length--, out++) *out = out[-(s32)distance];
    }
}
