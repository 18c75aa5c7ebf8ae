/* Method 1 of the packed-chunk container: Huffman-coded literal runs and back
 * references, read from 16-bit little-endian words. Each block of the stream
 * starts with three code tables (literal-run lengths, distances, match lengths); a
 * table given with no codes keeps the previous block's. A damaged stream stops the
 * unpacking where it is found. */
#include "boot.h"

#define M1_SYMBOLS 31
#define M1_MAX_EXTRA_BITS 16

typedef struct M1Code {
    u32 mask;
    u32 code; /* canonical code, bits reversed */
    u32 length;
    u32 symbol;
} M1Code;

typedef struct M1Table {
    u32 count;
    M1Code codes[M1_SYMBOLS];
} M1Table;

typedef struct M1 {
    ErzInput in;
    u32 buffer;
    u32 count; /* bits left of the current word */
    u32 pos;   /* byte offset of the next word, already loaded above the current bits */
    u32 bad;
} M1;

static M1Table tables[3];

static u32 m1_word(const M1* s, u32 pos) {
    return erz_byte(&s->in, pos) | (erz_byte(&s->in, pos + 1) << 8);
}

static u32 m1_mask(u32 n) {
    return n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1u;
}

static void m1_skip(M1* s, u32 n) {
    if (s->count >= n) {
        s->buffer >>= n;
        s->count -= n;
    } else {
        s->buffer >>= s->count;
        s->pos += 2;
        s->buffer |= m1_word(s, s->pos) << 16;
        s->buffer >>= n - s->count;
        s->count += 16 - n;
    }
}

static u32 m1_read(M1* s, u32 n) {
    u32 v = s->buffer & m1_mask(n);
    m1_skip(s, n);
    return v;
}

static void m1_read_table(M1* s, M1Table* t) {
    u32 lengths[M1_SYMBOLS];
    u32 n = m1_read(s, 5);
    if (n == 0) return;
    for (u32 i = 0; i < n; i++) lengths[i] = m1_read(s, 4);
    t->count = 0;
    u32 code = 0;
    for (u32 l = 1; l <= 16; l++) {
        for (u32 i = 0; i < n; i++) {
            if (lengths[i] != l) continue;
            u32 reversed = 0;
            for (u32 b = 0; b < l; b++) reversed |= ((code >> b) & 1u) << (l - 1 - b);
            M1Code* c = &t->codes[t->count++];
            c->mask = m1_mask(l);
            c->code = reversed;
            c->length = l;
            c->symbol = i;
            code++;
        }
        code <<= 1;
    }
}

static u32 m1_decode(M1* s, const M1Table* t) {
    for (u32 i = 0; i < t->count; i++) {
        const M1Code* c = &t->codes[i];
        if ((s->buffer & c->mask) != c->code) continue;
        m1_skip(s, c->length);
        if (c->symbol < 2) return c->symbol;
        if (c->symbol - 1 > M1_MAX_EXTRA_BITS) break;
        return (1u << (c->symbol - 1)) | m1_read(s, c->symbol - 1);
    }
    s->bad = 1;
    return 0;
}

FIXED(Erz_UnpackMethod1) void Erz_UnpackMethod1(const u8* src, u8* dst) {
    M1 s = {{src + ERZ_HEADER_SIZE, erz_be32(src + 8)}, 0, 14, 2, 0};
    const u32 unpacked = erz_be32(src + 4);
    u8* out = dst;

    for (u32 i = 0; i < 3; i++) tables[i].count = 0;
    s.buffer = (erz_byte(&s.in, 0) | (erz_byte(&s.in, 1) << 8) | (erz_byte(&s.in, 2) << 16) |
                (erz_byte(&s.in, 3) << 24)) >>
               2;
    while ((u32)(out - dst) < unpacked) {
        m1_read_table(&s, &tables[0]);
        m1_read_table(&s, &tables[1]);
        m1_read_table(&s, &tables[2]);
        u32 k = (m1_read(&s, 16) - 1u) & 0xFFFFu;
        for (;;) {
            u32 run = m1_decode(&s, &tables[0]);
            if (s.bad) return;
            if (run != 0) {
                if (s.pos + run > s.in.size + ERZ_TAIL_SLACK) return;
                for (u32 i = 0; i < run; i++) *out++ = (u8)erz_byte(&s.in, s.pos + i);
                s.pos += run;
                s.buffer = (s.buffer & m1_mask(s.count)) | (m1_word(&s, s.pos) << s.count);
            }
            if (k == 0) break;
            u32 distance = m1_decode(&s, &tables[1]) + 1u;
            u32 length = m1_decode(&s, &tables[2]) + 2u;
            if (s.bad || distance > (u32)(out - dst)) return;
            for (; length != 0; length--, out++) *out = out[-(s32)distance];
            k--;
        }
    }
}
