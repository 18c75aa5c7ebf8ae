/* Display-list commands of the demo's graphics tasks: 64-bit commands, opcode in the
 * top byte of the first word. The game's frame uses the F3DEX2 encoding; the older
 * F3DEX encoding (prefix F3DEX_) is what a list speaks after it loads the older
 * microcode. The rasteriser's commands (0xE4 to 0xFF) are the same in both. */
#ifndef ZANTH_DEMO_GBI_H
#define ZANTH_DEMO_GBI_H

#include "types.h"

typedef struct Gfx {
    u32 w0;
    u32 w1;
} Gfx;

/* Position, flag, texture coordinates in s10.5 and colour. */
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

/* F3DEX2 geometry commands. */
#define G_NOOP 0x00u
#define G_VTX 0x01u
#define G_MODIFYVTX 0x02u
#define G_CULLDL 0x03u
#define G_BRANCH_Z 0x04u
#define G_TRI1 0x05u
#define G_TRI2 0x06u
#define G_QUAD 0x07u
#define G_LINE3D 0x08u
#define G_SPECIAL_1 0xD5u
#define G_DMA_IO 0xD6u
#define G_TEXTURE 0xD7u
#define G_POPMTX 0xD8u
#define G_GEOMETRYMODE 0xD9u
#define G_MTX 0xDAu
#define G_MOVEWORD 0xDBu
#define G_MOVEMEM 0xDCu
#define G_LOAD_UCODE 0xDDu
#define G_DL 0xDEu
#define G_ENDDL 0xDFu
#define G_SPNOOP 0xE0u
#define G_RDPHALF_1 0xE1u
/* The two-dimensional microcode of the second encoding: backgrounds and object textures. */
#define S2DEX2_OBJ_LOADTXTR 0x05u
#define S2DEX2_BG_1CYC 0x09u
#define S2DEX2_BG_COPY 0x0Au
#define G_SETOTHERMODE_L 0xE2u
#define G_SETOTHERMODE_H 0xE3u
#define G_RDPHALF_2 0xF1u

/* F3DEX geometry commands. */
#define F3DEX_SPNOOP 0x00u
#define F3DEX_MTX 0x01u
#define F3DEX_MOVEMEM 0x03u
#define F3DEX_VTX 0x04u
#define F3DEX_DL 0x06u
#define F3DEX_SPRITE2D_BASE 0x09u
#define F3DEX_LOAD_UCODE 0xAFu
#define F3DEX_BRANCH_Z 0xB0u
#define F3DEX_TRI2 0xB1u
#define F3DEX_MODIFYVTX 0xB2u
#define F3DEX_RDPHALF_2 0xB3u
#define F3DEX_RDPHALF_1 0xB4u
#define F3DEX_QUAD 0xB5u
#define F3DEX_CLEARGEOMETRYMODE 0xB6u
#define F3DEX_SETGEOMETRYMODE 0xB7u
#define F3DEX_ENDDL 0xB8u
#define F3DEX_SETOTHERMODE_L 0xB9u
#define F3DEX_SETOTHERMODE_H 0xBAu
#define F3DEX_TEXTURE 0xBBu
#define F3DEX_MOVEWORD 0xBCu
#define F3DEX_POPMTX 0xBDu
#define F3DEX_CULLDL 0xBEu
#define F3DEX_TRI1 0xBFu
#define F3DEX_NOOP 0xC0u

/* Rasteriser commands, both encodings. */
#define G_TEXRECT 0xE4u
#define G_TEXRECTFLIP 0xE5u
#define G_RDPLOADSYNC 0xE6u
#define G_RDPPIPESYNC 0xE7u
#define G_RDPTILESYNC 0xE8u
#define G_RDPFULLSYNC 0xE9u
#define G_SETKEYGB 0xEAu
#define G_SETKEYR 0xEBu
#define G_SETCONVERT 0xECu
#define G_SETSCISSOR 0xEDu
#define G_SETPRIMDEPTH 0xEEu
#define G_RDPSETOTHERMODE 0xEFu
#define G_LOADTLUT 0xF0u
#define G_SETTILESIZE 0xF2u
#define G_LOADBLOCK 0xF3u
#define G_LOADTILE 0xF4u
#define G_SETTILE 0xF5u
#define G_FILLRECT 0xF6u
#define G_SETFILLCOLOR 0xF7u
#define G_SETFOGCOLOR 0xF8u
#define G_SETBLENDCOLOR 0xF9u
#define G_SETPRIMCOLOR 0xFAu
#define G_SETENVCOLOR 0xFBu
#define G_SETCOMBINE 0xFCu
#define G_SETTIMG 0xFDu
#define G_SETZIMG 0xFEu
#define G_SETCIMG 0xFFu

/* Matrix parameters: F3DEX2 sends the push bit inverted. */
#define G_MTX_MODELVIEW 0x00u
#define G_MTX_MUL 0x00u
#define G_MTX_NOPUSH 0x00u
#define G_MTX_PUSH 0x01u
#define G_MTX_LOAD 0x02u
#define G_MTX_PROJECTION 0x04u
#define F3DEX_MTX_PROJECTION 0x01u
#define F3DEX_MTX_LOAD 0x02u
#define F3DEX_MTX_PUSH 0x04u

/* Geometry-mode bits. */
#define G_ZBUFFER 0x00000001u
#define G_SHADE 0x00000004u
#define G_CULL_FRONT 0x00000200u
#define G_CULL_BACK 0x00000400u
#define G_CULL_BOTH 0x00000600u
#define G_SHADING_SMOOTH 0x00200000u
#define F3DEX_SHADING_SMOOTH 0x00000200u
#define F3DEX_CULL_FRONT 0x00001000u
#define F3DEX_CULL_BACK 0x00002000u

/* Move-memory and move-word indices. */
#define G_MV_VIEWPORT 8u
#define F3DEX_MV_VIEWPORT 0x80u
#define G_MW_SEGMENT 6u
#define G_MW_FOG 8u

/* Other modes, textures and images. */
#define G_MDSFT_CYCLETYPE 20u
#define G_CYC_1CYCLE 0x00000000u
#define G_CYC_2CYCLE 0x00100000u
#define G_CYC_FILL 0x00300000u
#define G_IM_FMT_RGBA 0u
#define G_IM_SIZ_16b 2u
#define G_TX_RENDERTILE 0u
#define G_TX_LOADTILE 7u
#define G_TX_WRAP 0u
#define G_TX_NOMIRROR 0u

/* Combiner inputs: colour (a, b, c, d) and alpha (a, b, c, d) of one cycle. */
#define G_CCMUX_TEXEL0 1u
#define G_CCMUX_PRIMITIVE 3u
#define G_CCMUX_SHADE 4u
#define G_CCMUX_0_AB 15u
#define G_CCMUX_0_C 31u
#define G_CCMUX_0_D 7u
#define G_ACMUX_TEXEL0 1u
#define G_ACMUX_PRIMITIVE 3u
#define G_ACMUX_SHADE 4u
#define G_ACMUX_0 7u

#define GPACK_RGBA5551(r, g, b, a) ((((r) >> 3) << 11) | (((g) >> 3) << 6) | (((b) >> 3) << 1) | (a))

/* The host's extended commands: a no-op marked with EXT_MAGIC carries a sub-command in
 * w1's top four bits (EXT_SUPPORT_CHECK writes 1 at the segment address in the low 28,
 * EXT_ENABLE makes the opcode in them the extended one, EXT_DISABLE switches it off); a
 * command of the extended opcode runs the extended command its w0's low 24 bits index. */
#define EXT_MAGIC 0x4C554Du
#define EXT_SUPPORT_CHECK 0u
#define EXT_ENABLE 1u
#define EXT_DISABLE 2u
#define EXT_FILLRECT_ALIGNED 3u /* the next command holds the corners in quarter pixels */
#define EXT_PUSH_SCISSOR 23u
#define EXT_POP_SCISSOR 24u
#define EXT_PUSH_COMBINE 27u
#define EXT_POP_COMBINE 28u
#define EXT_TEXCOORD_WRAP 50u /* w1: the s and t wrap periods in quarter texels */

/* Coordinates in 10.2 fixed point for rectangles and the scissor. */
#define G_XY(x, y) ((((u32)(x)&0x3FFu) << 14) | (((u32)(y)&0x3FFu) << 2))

#endif
