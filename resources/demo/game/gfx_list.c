/* The frame's display lists in the F3DEX2 encoding: a depth clear, the clear, letterbox
 * bands with an inset scissor and fill, a fixed marker and a bar by fill rectangles, a perspective
 * scene of eight objects under a moving camera, a fog move word after a perspective projection,
 * three shaded triangles turning about the screen's centre with culling off, then a
 * 16 x 16 texture loaded as one block and drawn by a sub-list's textured triangle (its
 * offset pushed on the modelview stack and popped), by a texture rectangle in the
 * bottom-right corner under a whole-image scissor and by a small one at two texels a pixel, the
 * host's extended commands (a support check, then with them enabled an aligned fill
 * rectangle between pushes and pops of the scissor and the combiner, a texture-coordinate
 * wrap, and off again) after a call of the scene's gold menu-cursor bar, the overlay's meters and
 * timer, last a flat magenta
 * square moved by its own model matrix under the orthographic projection, and a branch to
 * the tail that ends the frame. Calls nothing of
 * the console's: the host's tests build these lists too. */
#include "gfx_list.h"

#include "layout.h"

#define SCENE(field) ((DEMO_SCENE_SEGMENT << 24) | (u32) __builtin_offsetof(DemoScene, field))

/* Texture rectangle: the screen's last 16 x 16 pixels, one texel per pixel, under a scissor
 * that takes in the whole image (the letterbox's inset scissor would cut it). */
#define TEXRECT_X (DEMO_SCREEN_W - DEMO_TEXTURE_SIZE)
#define TEXRECT_Y (DEMO_SCREEN_H - DEMO_TEXTURE_SIZE)

static Gfx* cmd(Gfx* p, u32 w0, u32 w1) {
    p->w0 = w0;
    p->w1 = w1;
    return p + 1;
}

/* The same combiner inputs in both cycles. */
static Gfx* combine(Gfx* p, u32 a, u32 b, u32 c, u32 d, u32 aa, u32 ab, u32 ac, u32 ad) {
    u32 w0 = G_SETCOMBINE << 24 | a << 20 | c << 15 | aa << 12 | ac << 9 | a << 5 | c;
    u32 w1 = b << 28 | b << 24 | aa << 21 | ac << 18 | d << 15 | ab << 12 | ad << 9 | d << 6 | ab << 3 | ad;
    return cmd(p, w0, w1);
}

static Gfx* othermode_h(Gfx* p, u32 shift, u32 length, u32 data) {
    return cmd(p, G_SETOTHERMODE_H << 24 | (32u - shift - length) << 8 | (length - 1u), data);
}

static Gfx* matrix(Gfx* p, u32 address, u32 params) {
    return cmd(p, G_MTX << 24 | (sizeof(Mtx) - 1u) / 8u << 19 | (params ^ G_MTX_PUSH), address);
}

static Gfx* vertices(Gfx* p, u32 address, u32 count) {
    return cmd(p, G_VTX << 24 | count << 12 | count << 1, address);
}

static u32 triangle(u32 v0, u32 v1, u32 v2) {
    return v0 * 2u << 16 | v1 * 2u << 8 | v2 * 2u;
}

static Gfx* image(Gfx* p, u32 address) {
    return cmd(p, G_SETCIMG << 24 | G_IM_FMT_RGBA << 21 | G_IM_SIZ_16b << 19 | (DEMO_SCREEN_W - 1), address);
}

/* Corners in pixels, both inclusive. */
static Gfx* fill_rect(Gfx* p, u32 ulx, u32 uly, u32 lrx, u32 lry) {
    return cmd(p, G_FILLRECT << 24 | G_XY(lrx, lry), G_XY(ulx, uly));
}

static Gfx* scissor(Gfx* p, u32 ulx, u32 uly, u32 lrx, u32 lry) {
    return cmd(p, G_SETSCISSOR << 24 | G_XY(ulx, uly), G_XY(lrx, lry));
}

static Gfx* fill_color(Gfx* p, u32 color) {
    return cmd(p, G_SETFILLCOLOR << 24, color << 16 | color);
}

static Gfx* viewport(Gfx* p, u32 address) {
    return cmd(p, G_MOVEMEM << 24 | (sizeof(Vp) - 1u) / 8u << 19 | G_MV_VIEWPORT, address);
}

static Gfx* display_list(Gfx* p, u32 address, u32 branch) {
    return cmd(p, G_DL << 24 | branch << 16, address);
}

static Gfx* texture(Gfx* p, u32 on) {
    return cmd(p, G_TEXTURE << 24 | G_TX_RENDERTILE << 8 | on << 1, on ? 0xFFFFFFFFu : 0u);
}

static Gfx* set_tile(Gfx* p, u32 tile, u32 line, u32 mask) {
    return cmd(p, G_SETTILE << 24 | G_IM_FMT_RGBA << 21 | G_IM_SIZ_16b << 19 | line << 9,
               tile << 24 | G_TX_NOMIRROR << 18 | mask << 14 | G_TX_WRAP << 8 | mask << 4);
}

static Gfx* marked_no_op(Gfx* p, u32 sub_command, u32 value) {
    return cmd(p, G_SPNOOP << 24 | EXT_MAGIC, sub_command << 28 | value);
}

static Gfx* extended(Gfx* p, u32 index, u32 w1) {
    return cmd(p, DEMO_EXT_OPCODE << 24 | index, w1);
}

/* The extended commands leave the scissor, the combiner and the cycle type as they found them. */
static Gfx* extended_part(Gfx* p) {
    u32 green = GPACK_RGBA5551(0x20, 0xE0, 0x40, 1);
    p = marked_no_op(p, EXT_SUPPORT_CHECK, SCENE(ext_support));
    p = marked_no_op(p, EXT_ENABLE, DEMO_EXT_OPCODE);
    p = extended(p, EXT_PUSH_SCISSOR, 0);
    p = extended(p, EXT_PUSH_COMBINE, 0);
    p = cmd(p, G_RDPPIPESYNC << 24, 0);
    p = othermode_h(p, G_MDSFT_CYCLETYPE, 2, G_CYC_FILL);
    p = fill_color(p, green);
    p = extended(p, EXT_FILLRECT_ALIGNED, 0);
    p = cmd(p, DEMO_EXT_RECT_ULX * 4u << 16 | DEMO_EXT_RECT_ULY * 4u,
            DEMO_EXT_RECT_LRX * 4u << 16 | DEMO_EXT_RECT_LRY * 4u);
    p = cmd(p, G_RDPPIPESYNC << 24, 0);
    p = othermode_h(p, G_MDSFT_CYCLETYPE, 2, G_CYC_1CYCLE);
    p = extended(p, EXT_POP_COMBINE, 0);
    p = extended(p, EXT_POP_SCISSOR, 0);
    p = extended(p, EXT_TEXCOORD_WRAP, DEMO_EXT_WRAP * 4u << 16 | DEMO_EXT_WRAP * 4u);
    return marked_no_op(p, EXT_DISABLE, 0);
}

/* The perspective scene, drawn before any other projection is loaded so that its camera is the
 * task's first: the camera's view and projection loaded as one projection, then each object under its
 * own model matrix, pushed and popped. */
static Gfx* scene_part(Gfx* p, const DemoFrameArgs* a) {
    p = cmd(p, G_GEOMETRYMODE << 24 | (~G_CULL_BOTH & 0xFFFFFFu), G_SHADE | G_SHADING_SMOOTH);
    p = matrix(p, a->camera + (u32)__builtin_offsetof(DemoCamera, view_projection),
               G_MTX_PROJECTION | G_MTX_LOAD | G_MTX_NOPUSH);
    for (u32 k = 0; k < DEMO_SCENE_OBJECTS; k++) {
        p = matrix(p, a->camera + (u32)__builtin_offsetof(DemoCamera, objects) + k * (u32)sizeof(Mtx),
                   G_MTX_MODELVIEW | G_MTX_LOAD | G_MTX_PUSH);
        p = vertices(p, SCENE(object), 8);
        p = cmd(p, G_TRI2 << 24 | triangle(0, 1, 2), triangle(0, 2, 3));
        p = cmd(p, G_TRI2 << 24 | triangle(4, 5, 6), triangle(4, 6, 7));
        p = cmd(p, G_POPMTX << 24 | (sizeof(Mtx) - 1u) / 8u << 19 | 2u, sizeof(Mtx));
    }
    return p;
}

/* The overlay: two meters near the top corners and a timer between them, fill rectangles the frame
 * draws after its scene with no projection of their own. */
static Gfx* hud_part(Gfx* p) {
    static const u32 boxes[3][3] = {
        {DEMO_HUD_LEFT_X0, DEMO_HUD_LEFT_X1, DEMO_HUD_LEFT_COLOR},
        {DEMO_HUD_RIGHT_X0, DEMO_HUD_RIGHT_X1, DEMO_HUD_RIGHT_COLOR},
        {DEMO_HUD_TIMER_X0, DEMO_HUD_TIMER_X1, DEMO_HUD_TIMER_COLOR},
    };
    p = cmd(p, G_RDPPIPESYNC << 24, 0);
    p = othermode_h(p, G_MDSFT_CYCLETYPE, 2, G_CYC_FILL);
    for (u32 i = 0; i < 3; i++) {
        p = cmd(p, G_RDPPIPESYNC << 24, 0);
        p = fill_color(p, boxes[i][2]);
        p = fill_rect(p, boxes[i][0], DEMO_HUD_TOP, boxes[i][1], DEMO_HUD_BOTTOM);
    }
    p = cmd(p, G_RDPPIPESYNC << 24, 0);
    return othermode_h(p, G_MDSFT_CYCLETYPE, 2, G_CYC_1CYCLE);
}

/* The square last of all, so that nothing the frame draws covers it: flat primitive colour
 * under the orthographic projection, placed by its own model matrix. */
static Gfx* square_part(Gfx* p, const DemoFrameArgs* a) {
    p = combine(p, G_CCMUX_0_AB, G_CCMUX_0_AB, G_CCMUX_0_C, G_CCMUX_PRIMITIVE, G_ACMUX_0, G_ACMUX_0, G_ACMUX_0,
                G_ACMUX_PRIMITIVE);
    p = cmd(p, G_SETPRIMCOLOR << 24, DEMO_SQUARE_COLOR);
    p = matrix(p, a->projection, G_MTX_PROJECTION | G_MTX_LOAD | G_MTX_NOPUSH);
    p = matrix(p, a->square, G_MTX_MODELVIEW | G_MTX_LOAD | G_MTX_NOPUSH);
    p = vertices(p, SCENE(square), 4);
    return cmd(p, G_TRI2 << 24 | triangle(0, 1, 2), triangle(0, 2, 3));
}

static void sub_list(Gfx* p) {
    p = texture(p, 1);
    p = matrix(p, SCENE(offset), G_MTX_MODELVIEW | G_MTX_MUL | G_MTX_PUSH);
    p = vertices(p, SCENE(textured), 3);
    p = cmd(p, G_TRI1 << 24 | triangle(0, 1, 2), 0);
    p = cmd(p, G_POPMTX << 24 | (sizeof(Mtx) - 1u) / 8u << 19 | 2u, sizeof(Mtx));
    p = texture(p, 0);
    cmd(p, G_ENDDL << 24, 0);
}

void demo_cursor_list(DemoScene* s, u32 row) {
    u32 top = DEMO_CURSOR_TOP + (row % DEMO_CURSOR_ROWS) * DEMO_CURSOR_STEP;
    Gfx* p = s->cursor;
    p = cmd(p, G_RDPPIPESYNC << 24, 0);
    p = othermode_h(p, G_MDSFT_CYCLETYPE, 2, G_CYC_FILL);
    p = fill_color(p, GPACK_RGBA5551(0xF0, 0xC0, 0x20, 1));
    p = fill_rect(p, DEMO_CURSOR_LEFT, top, DEMO_CURSOR_LEFT + DEMO_CURSOR_WIDTH - 1u, top + DEMO_CURSOR_HEIGHT - 1u);
    p = cmd(p, G_RDPPIPESYNC << 24, 0);
    p = othermode_h(p, G_MDSFT_CYCLETYPE, 2, G_CYC_1CYCLE);
    cmd(p, G_ENDDL << 24, 0);
}

void demo_scene_init(DemoScene* s) {
    static const Vtx shaded[6] = {
        {-60, -50, 0, 0, 0, 0, 0xFF, 0x40, 0x40, 0xFF}, {60, -50, 0, 0, 0, 0, 0x40, 0xFF, 0x40, 0xFF},
        {0, 60, 0, 0, 0, 0, 0x40, 0x40, 0xFF, 0xFF},    {-110, 70, 0, 0, 0, 0, 0xFF, 0xFF, 0x40, 0xFF},
        {-80, 100, 0, 0, 0, 0, 0xFF, 0xFF, 0x40, 0xFF}, {-140, 100, 0, 0, 0, 0, 0xFF, 0x80, 0x00, 0xFF},
    };
    /* Texture coordinates in s10.5: the whole texture across the triangle's legs. */
    static const Vtx textured[3] = {
        {0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF},
        {32, 0, 0, 0, DEMO_TEXTURE_SIZE << 5, 0, 0xFF, 0xFF, 0xFF, 0xFF},
        {0, 32, 0, 0, 0, DEMO_TEXTURE_SIZE << 5, 0xFF, 0xFF, 0xFF, 0xFF},
    };
    s32 offset[16] = {0};
    offset[0] = offset[5] = offset[10] = offset[15] = 0x10000;
    offset[12] = 80 * 0x10000;
    offset[13] = -70 * 0x10000;
    demo_matrix(&s->offset, offset);

    for (u32 i = 0; i < 2; i++) {
        s->viewport.scale[i] = (s16)((i == 0 ? DEMO_SCREEN_W : DEMO_SCREEN_H) * 2);
        s->viewport.trans[i] = s->viewport.scale[i];
    }
    s->viewport.scale[2] = s->viewport.trans[2] = 0x1FF;
    s->viewport.scale[3] = s->viewport.trans[3] = 0;
    /* Half the width each, the left one centred at x 80, the right one at x 240. */
    for (u32 h = 0; h < 2; h++) {
        s->halves[h] = s->viewport;
        s->halves[h].scale[0] = (s16)(DEMO_SCREEN_W);
        s->halves[h].trans[0] = (s16)(DEMO_SCREEN_W * (h == 0 ? 1 : 3));
    }
    /* Near 1, far 100, scaled by 99/64 so that every element is exact in s15.16. */
    s32 fog[16] = {0};
    fog[0] = fog[5] = 0x10000;
    fog[10] = -101 * 0x10000 / 64;
    fog[11] = -99 * 0x10000 / 64;
    fog[14] = -200 * 0x10000 / 64;
    demo_matrix(&s->fog_projection, fog);
    for (u32 i = 0; i < 6; i++) s->shaded[i] = shaded[i];
    for (u32 i = 0; i < 3; i++) s->textured[i] = textured[i];
    static const s16 corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (u32 i = 0; i < 4; i++) {
        const s16 x = (s16)(corners[i][0] * DEMO_SQUARE_SIZE / 2), y = (s16)(corners[i][1] * DEMO_SQUARE_SIZE / 2);
        const Vtx corner = {x, y, 0, 0, 0, 0, 0xFF, 0, 0xFF, 0xFF};
        s->square[i] = corner;
    }

    /* Four 8 x 8 quadrants: red and green above, blue and grey below. */
    static const u16 quadrants[4] = {
        GPACK_RGBA5551(0xF8, 0, 0, 1),
        GPACK_RGBA5551(0, 0xF8, 0, 1),
        GPACK_RGBA5551(0, 0, 0xF8, 1),
        GPACK_RGBA5551(0x80, 0x80, 0x80, 1),
    };
    const u32 half = DEMO_TEXTURE_SIZE / 2u;
    for (u32 y = 0; y < DEMO_TEXTURE_SIZE; y++) {
        for (u32 x = 0; x < DEMO_TEXTURE_SIZE; x++) {
            s->texture[y * DEMO_TEXTURE_SIZE + x] = quadrants[(y / half) * 2u + x / half];
        }
    }

    sub_list(s->sub_list);
    /* Two crossed squares, 40 units on a side, about the object's vertical axis. */
    static const s16 crossed[8][3] = {{-20, -20, 0}, {20, -20, 0}, {20, 20, 0},  {-20, 20, 0},
                                      {0, -20, -20}, {0, -20, 20}, {0, 20, 20}, {0, 20, -20}};
    for (u32 i = 0; i < 8; i++) {
        const u8 r = i < 4 ? 0x20 : 0xA0, g = i < 4 ? 0xC0 : 0x40, b = i < 4 ? 0xC0 : 0xE0;
        const Vtx v = {crossed[i][0], crossed[i][1], crossed[i][2], 0, 0, 0, r, g, b, 0xFF};
        s->object[i] = v;
    }
    demo_cursor_list(s, 0);
    cmd(cmd(s->tail, G_RDPFULLSYNC << 24, 0), G_ENDDL << 24, 0);
}

u32 demo_frame_list(Gfx* list, const DemoFrameArgs* a) {
    /* Bytes of one texture line, and the load's line step in 11-bit fixed point. */
    const u32 line_bytes = DEMO_TEXTURE_SIZE * 2u;
    const u32 dxt = ((1u << 11) + line_bytes / 8u - 1u) / (line_bytes / 8u);
    const u32 texels = DEMO_TEXTURE_SIZE * DEMO_TEXTURE_SIZE;
    const u32 last = (DEMO_TEXTURE_SIZE - 1u) << 2;
    u32 fill_bg = GPACK_RGBA5551(0x10, 0x18, 0x40, 1);
    /* Violet: the menu cursor is the only gold the latency measurement finds in the middle. */
    u32 fill_bar = GPACK_RGBA5551(0xF0, 0x60, 0xC0, 1);
    u32 black = GPACK_RGBA5551(0, 0, 0, 1);
    Gfx* p = list;

    /* The full-screen scissor stops one pixel short, as the game's own does. */
    p = scissor(p, 0, 0, DEMO_SCREEN_W - 1, DEMO_SCREEN_H - 1);
    /* The depth image cleared through a colour image on it. */
    p = cmd(p, G_SETZIMG << 24, a->depth_image);
    p = image(p, a->depth_image);
    p = cmd(p, G_RDPPIPESYNC << 24, 0);
    p = othermode_h(p, G_MDSFT_CYCLETYPE, 2, G_CYC_FILL);
    p = fill_color(p, GPACK_RGBA5551(0xF8, 0xF8, 0xF8, 0));
    p = fill_rect(p, 0, 0, DEMO_SCREEN_W - 1, DEMO_SCREEN_H - 1);
    p = image(p, a->color_image);
    p = cmd(p, G_RDPPIPESYNC << 24, 0);
    p = othermode_h(p, G_MDSFT_CYCLETYPE, 2, G_CYC_2CYCLE);
    p = cmd(p, G_RDPPIPESYNC << 24, 0);
    p = othermode_h(p, G_MDSFT_CYCLETYPE, 2, G_CYC_FILL);
    p = fill_color(p, fill_bg);
    p = fill_rect(p, 0, 0, DEMO_SCREEN_W - 1, DEMO_SCREEN_H - 1);
    /* Letterbox: black bands of 8 lines, then the picture inside an 8-pixel inset. */
    p = cmd(p, G_RDPPIPESYNC << 24, 0);
    p = fill_color(p, black);
    p = fill_rect(p, 0, 0, DEMO_SCREEN_W - 1, 7);
    p = fill_rect(p, 0, DEMO_SCREEN_H - 8, DEMO_SCREEN_W - 1, DEMO_SCREEN_H - 1);
    p = scissor(p, 8, 8, DEMO_SCREEN_W - 8, DEMO_SCREEN_H - 8);
    p = cmd(p, G_RDPPIPESYNC << 24, 0);
    p = fill_color(p, fill_bg);
    p = fill_rect(p, 8, 8, DEMO_SCREEN_W - 9, DEMO_SCREEN_H - 9);
    /* The marker; the extended part's rectangle, drawn later, covers its lower left quarter. */
    p = cmd(p, G_RDPPIPESYNC << 24, 0);
    p = fill_color(p, DEMO_MARKER_COLOR);
    p = fill_rect(p, DEMO_MARKER_ULX, DEMO_MARKER_ULY, DEMO_MARKER_LRX, DEMO_MARKER_LRY);
    p = cmd(p, G_RDPPIPESYNC << 24, 0);
    p = cmd(p, G_SETFILLCOLOR << 24, fill_bar << 16 | fill_bar);
    p = cmd(p, G_FILLRECT << 24 | G_XY(16 + a->bar, 215), G_XY(16, 200));
    p = cmd(p, G_RDPPIPESYNC << 24, 0);
    p = othermode_h(p, G_MDSFT_CYCLETYPE, 2, G_CYC_1CYCLE);
    p = combine(p, G_CCMUX_0_AB, G_CCMUX_0_AB, G_CCMUX_0_C, G_CCMUX_SHADE, G_ACMUX_0, G_ACMUX_0, G_ACMUX_0,
                G_ACMUX_SHADE);

    p = cmd(p, G_MOVEWORD << 24 | G_MW_SEGMENT << 16 | DEMO_SCENE_SEGMENT * 4u, a->scene);
    p = viewport(p, SCENE(viewport));
    p = scene_part(p, a);
    p = matrix(p, SCENE(fog_projection), G_MTX_PROJECTION | G_MTX_LOAD | G_MTX_NOPUSH);
    p = cmd(p, G_MOVEWORD << 24 | G_MW_FOG << 16, DEMO_FOG_VALUE);
    p = matrix(p, a->projection, G_MTX_PROJECTION | G_MTX_LOAD | G_MTX_NOPUSH);
    p = matrix(p, a->view, G_MTX_MODELVIEW | G_MTX_LOAD | G_MTX_NOPUSH);
    p = cmd(p, G_GEOMETRYMODE << 24 | (~G_CULL_BOTH & 0xFFFFFFu), G_SHADE | G_SHADING_SMOOTH);
    p = vertices(p, SCENE(shaded), 6);
    p = cmd(p, G_TRI1 << 24 | triangle(0, 1, 2), 0);
    p = cmd(p, G_TRI2 << 24 | triangle(3, 4, 5), triangle(0, 2, 3));

    p = cmd(p, G_SETPRIMCOLOR << 24, 0xFFFFFFFFu);
    p = combine(p, G_CCMUX_TEXEL0, G_CCMUX_0_AB, G_CCMUX_PRIMITIVE, G_CCMUX_0_D, G_ACMUX_TEXEL0, G_ACMUX_0,
                G_ACMUX_PRIMITIVE, G_ACMUX_0);
    p = cmd(p, G_SETTIMG << 24 | G_IM_FMT_RGBA << 21 | G_IM_SIZ_16b << 19, SCENE(texture));
    p = set_tile(p, G_TX_LOADTILE, 0, 0);
    p = cmd(p, G_RDPLOADSYNC << 24, 0);
    p = cmd(p, G_LOADBLOCK << 24, G_TX_LOADTILE << 24 | (texels - 1u) << 12 | dxt);
    p = cmd(p, G_RDPPIPESYNC << 24, 0);
    p = set_tile(p, G_TX_RENDERTILE, line_bytes / 8u, 4);
    p = cmd(p, G_SETTILESIZE << 24, G_TX_RENDERTILE << 24 | last << 12 | last);
    p = display_list(p, SCENE(sub_list), 0);
    p = scissor(p, 0, 0, DEMO_SCREEN_W, DEMO_SCREEN_H);
    p = cmd(p, G_TEXRECT << 24 | G_XY(TEXRECT_X + DEMO_TEXTURE_SIZE, TEXRECT_Y + DEMO_TEXTURE_SIZE),
            G_TX_RENDERTILE << 24 | G_XY(TEXRECT_X, TEXRECT_Y));
    p = cmd(p, G_RDPHALF_1 << 24, 0);
    p = cmd(p, G_RDPHALF_2 << 24, 1u << 26 | 1u << 10);
    p = cmd(p, G_TEXRECT << 24 | G_XY(DEMO_SMALL_RECT_X + DEMO_SMALL_RECT_SIZE, DEMO_SMALL_RECT_Y + DEMO_SMALL_RECT_SIZE),
            G_TX_RENDERTILE << 24 | G_XY(DEMO_SMALL_RECT_X, DEMO_SMALL_RECT_Y));
    p = cmd(p, G_RDPHALF_1 << 24, 0);
    p = cmd(p, G_RDPHALF_2 << 24, 1u << 27 | 1u << 11);
    /* The split-screen part: an inset scissor and the sub-list's triangle under each viewport,
     * then the full viewport again. */
    for (u32 h = 0; h < 2; h++) {
        p = viewport(p, a->two_player ? SCENE(halves[h]) : SCENE(viewport));
        p = scissor(p, 8, 8, DEMO_SCREEN_W - 8, DEMO_SCREEN_H - 8);
        p = cmd(p, G_TRI1 << 24 | triangle(0, 1, 2), 0);
    }
    p = viewport(p, SCENE(viewport));
    p = display_list(p, SCENE(cursor), 0);
    p = extended_part(p);
    p = hud_part(p);
    if (a->extra_list != 0) p = display_list(p, a->extra_list, 0);
    p = square_part(p, a);
    p = display_list(p, SCENE(tail), 1);
    return (u32)(p - list);
}

void demo_matrix(Mtx* m, const s32 f[16]) {
    for (u32 i = 0; i < 16; i++) {
        m->whole[i] = (u16)((u32)f[i] >> 16);
        m->frac[i] = (u16)f[i];
    }
}

void demo_projection(Mtx* m) {
    s32 f[16] = {0};
    f[0] = 0x10000 / 160;
    f[5] = 0x10000 / 120;
    f[10] = -0x20000 / 20;
    f[15] = 0x10000;
    demo_matrix(m, f);
}

void demo_square_matrix(Mtx* m, u32 frame) {
    const u32 steps = 2u * DEMO_SQUARE_REACH / DEMO_SQUARE_STEP;
    const u32 k = frame % (2u * steps);
    const s32 x = k <= steps ? (s32)(k * DEMO_SQUARE_STEP) - DEMO_SQUARE_REACH
                             : DEMO_SQUARE_REACH - (s32)((k - steps) * DEMO_SQUARE_STEP);
    s32 f[16] = {0};
    f[0] = f[5] = f[10] = f[15] = 0x10000;
    f[12] = x * 0x10000;
    f[13] = DEMO_SQUARE_Y * 0x10000;
    demo_matrix(m, f);
}

void demo_ucode_segment(u8* out, u32 size, const char* name) {
    u32 i = 0;
    for (; name[i] != 0 && i < size; i++) out[i] = (u8)name[i];
    if (i < size) out[i++] = 0;
    for (; i < size; i++) out[i] = (u8)(i * 167u + (i >> 8) * 29u + 0x5Au);
}
