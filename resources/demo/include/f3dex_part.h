/* The older-encoding part of the tests' synthetic frame: a list that the F3DEX2 frame
 * calls, which loads the F3DEX microcode, draws a quad under a perspective projection
 * in that encoding and loads the F3DEX2 microcode back before it returns. The game's
 * own frame never calls it: only the host's tests build it. */
#ifndef ZANTH_DEMO_F3DEX_PART_H
#define ZANTH_DEMO_F3DEX_PART_H

#include "gbi.h"

#define DEMO_F3DEX_PART_MAX 12u

typedef struct DemoF3dexPart {
    Gfx list[DEMO_F3DEX_PART_MAX];
    Mtx projection; /* a frustum of 90 degrees vertically, aspect 4:3, near 16, far 48 */
    Mtx model;      /* 32 units ahead of the eye */
    Vtx quad[4];    /* a 32 x 32 square about the origin */
} __attribute__((aligned(16))) DemoF3dexPart;

/* Console physical addresses. */
typedef struct DemoF3dexPartArgs {
    u32 part;       /* the DemoF3dexPart */
    u32 f3dex_text; /* the older microcode's segments */
    u32 f3dex_data;
    u32 f3dex2_text; /* the frame's microcode, loaded back */
    u32 f3dex2_data;
} DemoF3dexPartArgs;

/* Fills the part and returns the length of its list in commands. */
u32 demo_f3dex_part(DemoF3dexPart* part, const DemoF3dexPartArgs* args);

#endif
