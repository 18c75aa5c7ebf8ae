/* Display-list commands in the F3DEX style that the demo's graphics tasks use:
 * 64-bit commands, opcode in the top byte of the first word. */
#ifndef ZANTH_DEMO_GBI_H
#define ZANTH_DEMO_GBI_H

#include "ultra.h"

typedef struct Gfx {
    u32 w0;
    u32 w1;
} Gfx;

typedef struct Vtx {
    s16 x, y, z;
    u16 flag;
    s16 s, t;
    u8 r, g, b, a;
} Vtx;

/* Viewport: scale and translation, x, y, z and a pad each, in quarter pixels. */
typedef struct Vp {
    s16 scale[4];
    s16 trans[4];
} Vp;

/* 4 x 4 fixed-point matrix, s15.16: the integer halves of all sixteen elements, then
 * the fraction halves, row by row. */
typedef struct Mtx {
    u16 whole[16];
    u16 frac[16];
} __attribute__((aligned(8))) Mtx;

#define G_MTX 0x01u
#define G_MOVEMEM 0x03u
#define G_VTX 0x04u
#define G_TRI2 0xB1u
#define G_SETGEOMETRYMODE 0xB7u
#define G_ENDDL 0xB8u
#define G_SETOTHERMODE_H 0xBAu
#define G_TRI1 0xBFu
#define G_RDPPIPESYNC 0xE7u
#define G_RDPFULLSYNC 0xE9u
#define G_SETSCISSOR 0xEDu
#define G_FILLRECT 0xF6u
#define G_SETFILLCOLOR 0xF7u
#define G_SETCOMBINE 0xFCu
#define G_SETCIMG 0xFFu

#define G_MV_VIEWPORT 0x80u
#define G_MTX_MODELVIEW 0x00u
#define G_MTX_PROJECTION 0x01u
#define G_MTX_LOAD 0x02u
#define G_SHADE 0x00000004u
#define G_SHADING_SMOOTH 0x00000200u
#define G_CYC_1CYCLE 0x00000000u
#define G_CYC_FILL 0x00300000u
#define G_MDSFT_CYCLETYPE 20u
#define G_IM_FMT_RGBA 0u
#define G_IM_SIZ_16b 2u

/* Combiner: shade colour in both cycles. */
#define G_CC_SHADE_W0 0xFCFFFFFFu
#define G_CC_SHADE_W1 0xFFFE793Cu

#define GPACK_RGBA5551(r, g, b, a) ((((r) >> 3) << 11) | (((g) >> 3) << 6) | (((b) >> 3) << 1) | (a))

/* Coordinates in 10.2 fixed point for rectangles and the scissor. */
#define G_XY(x, y) ((((u32)(x)&0x3FFu) << 14) | (((u32)(y)&0x3FFu) << 2))

#endif
