/* The two-dimensional part of the tests' synthetic frames: a list that loads the S2DEX2
 * microcode, copies a 64 x 48 RGBA16 background to the screen's corner in strips, draws
 * it again 1:1 by the scaled command at (80, 40), loads its first 32 lines as an object
 * texture, and loads the F3DEX2 microcode back before it ends. The game's own frame
 * never runs it: only the host's tests build it. */
#ifndef ZANTH_DEMO_S2DEX2_PART_H
#define ZANTH_DEMO_S2DEX2_PART_H

#include "gbi.h"

#define DEMO_S2DEX2_PART_MAX 8u
#define DEMO_BACKGROUND_WIDTH 64u
#define DEMO_BACKGROUND_HEIGHT 48u

/* Records are words as the console reads them: two 16-bit fields a word, the first in
 * the high half. */
typedef struct DemoS2dex2Part {
    Gfx list[DEMO_S2DEX2_PART_MAX];
    u32 copy[10];   /* the background copy's 40-byte record, strips of 16 lines */
    u32 scaled[10]; /* the scaled background's record, scale 1.0 */
    u32 load[6];    /* the object texture load's 24-byte record: a block load into slot 0 */
    u16 image[DEMO_BACKGROUND_WIDTH * DEMO_BACKGROUND_HEIGHT];
} __attribute__((aligned(16))) DemoS2dex2Part;

/* Console physical addresses. */
typedef struct DemoS2dex2PartArgs {
    u32 part;        /* the DemoS2dex2Part */
    u32 s2dex2_text; /* the two-dimensional microcode's segments */
    u32 s2dex2_data;
    u32 f3dex2_text; /* the frame's microcode, loaded back */
    u32 f3dex2_data;
} DemoS2dex2PartArgs;

/* The background's texel at (x, y): red across, green down, blue half, opaque. */
u16 demo_background_texel(u32 x, u32 y);

/* Fills the part and returns the length of its list in commands. */
u32 demo_s2dex2_part(DemoS2dex2Part* part, const DemoS2dex2PartArgs* args);

#endif
