/* The older-encoding part of the tests' synthetic frame (f3dex_part.h). */
#include "f3dex_part.h"

#include "gfx_list.h"

/* Fills the caller's part with matrices, vertices and a command list. Data is written through the
   part pointer, while commands carry addresses computed from args->part, so both must name the
   same memory. The list switches microcode, draws one quad, then switches back. */
#define PART(args, field) ((args)->part + (u32) __builtin_offsetof(DemoF3dexPart, field))

static Gfx* cmd(Gfx* p, u32 w0, u32 w1) {
    p->w0 = w0;
    p->w1 = w1;
    return p + 1;
}

static Gfx* matrix(Gfx* p, u32 address, u32 params) {
    return cmd(p, F3DEX_MTX << 24 | params << 16 | (u32)sizeof(Mtx), address);
}

u32 demo_f3dex_part(DemoF3dexPart* part, const DemoF3dexPartArgs* a) {
    static const Vtx quad[4] = {
        {-16, -16, 0, 0, 0, 0, 0xFF, 0x00, 0x00, 0xFF},
        {16, -16, 0, 0, 0, 0, 0x00, 0xFF, 0x00, 0xFF},
        {16, 16, 0, 0, 0, 0, 0x00, 0x00, 0xFF, 0xFF},
        {-16, 16, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF},
    };
    /* Row vectors: x' = 0.75 x, y' = y, z' = -2 z - 48, w' = -z. */
    s32 projection[16] = {0};
    projection[0] = 0xC000;
    projection[5] = 0x10000;
    projection[10] = -0x20000;
    projection[11] = -0x10000;
    /* At z = -16, z'/w' is -16/16 = -1; at z = -48 it is 48/48 = 1. */
    projection[14] = -48 * 0x10000;
    s32 model[16] = {0};
    model[0] = model[5] = model[10] = model[15] = 0x10000;
    model[14] = -32 * 0x10000;
    demo_matrix(&part->projection, projection);
    demo_matrix(&part->model, model);
    for (u32 i = 0; i < 4; i++) part->quad[i] = quad[i];

    Gfx* p = part->list;
    /* The load command holds only the text address and data size, so the data address goes first. */
    p = cmd(p, G_RDPHALF_1 << 24, a->f3dex_data);
    p = cmd(p, G_LOAD_UCODE << 24 | (DEMO_F3DEX_DATA_SIZE - 1u), a->f3dex_text);
    p = matrix(p, PART(a, projection), F3DEX_MTX_PROJECTION | F3DEX_MTX_LOAD);
    p = matrix(p, PART(a, model), F3DEX_MTX_LOAD);
    p = cmd(p, F3DEX_CLEARGEOMETRYMODE << 24, 0xFFFFFFFFu);
    p = cmd(p, F3DEX_SETGEOMETRYMODE << 24, G_SHADE | F3DEX_SHADING_SMOOTH);
    p = cmd(p, F3DEX_VTX << 24 | 4u << 10 | (4u * (u32)sizeof(Vtx) - 1u), PART(a, quad));
    /* Vertex indices are sent doubled: 0, 2, 4, 6 mean vertices 0 to 3. */
    p = cmd(p, F3DEX_QUAD << 24, 0u << 24 | 2u << 16 | 4u << 8 | 6u);
    p = cmd(p, F3DEX_RDPHALF_1 << 24, a->f3dex2_data);
    p = cmd(p, F3DEX_LOAD_UCODE << 24 | (DEMO_F3DEX2_DATA_SIZE - 1u), a->f3dex2_text);
    /* F3DEX2 is loaded again here, so the end command uses its opcode, not F3DEX_ENDDL. */
    p = cmd(p, G_ENDDL << 24, 0);
    return (u32)(p - part->list);
}
