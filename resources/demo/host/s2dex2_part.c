/* The two-dimensional part of the tests' synthetic frames (s2dex2_part.h). */
#include "s2dex2_part.h"

#include "gfx_list.h"

#define PART(args, field) ((args)->part + (u32) __builtin_offsetof(DemoS2dex2Part, field))

/* Fields of the background records, in quarter texels and quarter pixels. */
#define IMAGE_W (DEMO_BACKGROUND_WIDTH * 4u)
#define IMAGE_H (DEMO_BACKGROUND_HEIGHT * 4u)
#define LOAD_TILE 0xFFF4u
#define RGBA 0u
#define SIZ_16 2u

static Gfx* cmd(Gfx* p, u32 w0, u32 w1) {
    p->w0 = w0;
    p->w1 = w1;
    return p + 1;
}

static u32 pair(u32 high, u32 low) {
    return (high & 0xFFFFu) << 16 | (low & 0xFFFFu);
}

/* A background record drawing the image at (x, y) pixels; last: tmemW and tmemH, or the
 * two scales. */
static void background(u32* r, u32 image, u32 x, u32 y, u32 last) {
    r[0] = pair(0, IMAGE_W);     /* imageX, imageW */
    r[1] = pair(x * 4u, IMAGE_W); /* frameX, frameW */
    r[2] = pair(0, IMAGE_H);     /* imageY, imageH */
    r[3] = pair(y * 4u, IMAGE_H); /* frameY, frameH */
    r[4] = image;
    r[5] = LOAD_TILE << 16 | RGBA << 8 | SIZ_16;
    r[6] = 0; /* palette, flip */
    r[7] = last;
    r[8] = 0; /* imageYorig */
    r[9] = 0;
}

u16 demo_background_texel(u32 x, u32 y) {
    return (u16)((x / 2u) << 11 | (y * 31u / (DEMO_BACKGROUND_HEIGHT - 1u)) << 6 | 16u << 1 | 1u);
}

u32 demo_s2dex2_part(DemoS2dex2Part* part, const DemoS2dex2PartArgs* a) {
    for (u32 y = 0; y < DEMO_BACKGROUND_HEIGHT; y++) {
        for (u32 x = 0; x < DEMO_BACKGROUND_WIDTH; x++) {
            part->image[y * DEMO_BACKGROUND_WIDTH + x] = demo_background_texel(x, y);
        }
    }
    const u32 image = PART(a, image);
    /* Strips of 16 lines: the line is 16 words of TMEM. */
    background(part->copy, image, 0, 0, pair(16, 16u * 4u));
    background(part->scaled, image, 80, 40, pair(1024, 1024));
    part->load[0] = 0x00001033u; /* a block load */
    part->load[1] = image;
    /* tmem, tsize: the image's first 32 lines, as much as one block load takes. */
    part->load[2] = pair(0, DEMO_BACKGROUND_WIDTH * 32u / 4u - 1u);
    part->load[3] = pair(DEMO_BACKGROUND_WIDTH / 4u, 0); /* tline, sid */
    part->load[4] = 0xABCDu; /* flag */
    part->load[5] = 0xFFFFFFFFu; /* mask */

    Gfx* p = part->list;
    p = cmd(p, G_RDPHALF_1 << 24, a->s2dex2_data);
    p = cmd(p, G_LOAD_UCODE << 24 | (DEMO_S2DEX2_DATA_SIZE - 1u), a->s2dex2_text);
    p = cmd(p, S2DEX2_BG_COPY << 24, PART(a, copy));
    p = cmd(p, S2DEX2_BG_1CYC << 24, PART(a, scaled));
    p = cmd(p, S2DEX2_OBJ_LOADTXTR << 24 | 23u, PART(a, load));
    p = cmd(p, G_RDPHALF_1 << 24, a->f3dex2_data);
    p = cmd(p, G_LOAD_UCODE << 24 | (DEMO_F3DEX2_DATA_SIZE - 1u), a->f3dex2_text);
    p = cmd(p, G_ENDDL << 24, 0);
    return (u32)(p - part->list);
}
