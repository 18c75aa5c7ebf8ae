/* One graphics task per frame: clears the frame buffer, fills a bar whose width
 * follows the frame count, and draws a few shaded triangles turning about the
 * screen's centre. The frame then waits for a retrace and is shown. */
#include "game.h"
#include "gbi.h"
#include "layout.h"

#define RETRACE_MSG ((OSMesg)0x5649)
#define DL_COMMANDS 64

extern u32 gDlBufSize;
extern Gfx* gDlBufs[2];

/* Video mode: 320 x 240, 16-bit colour, non-interlaced NTSC. */
static const u32 vi_mode_ntsc_lan1[20] = {
    2u << 24,                                          /* type (a byte) */
    0x0000311E,                                        /* control */
    320,                                               /* width */
    0x03E52239,                                        /* burst */
    0x0000020D,                                        /* vertical sync */
    0x00000C15,                                        /* horizontal sync */
    0x0C150C15,                                        /* leap */
    0x006C02EC,                                        /* horizontal video */
    0x00000200,                                        /* x scale */
    0,                                                 /* vertical current */
    0x00000280, 0x00000400, 0x002501FF, 0x000E0204, 2, /* field 1 */
    0x00000280, 0x00000400, 0x002501FF, 0x000E0204, 2, /* field 2 */
};

/* Identifies the demo's graphics microcode to the host. */
static const char gfx_ucode_text[32] __attribute__((aligned(16))) = "ZANTH DEMO F3DEX-STYLE GBI v1";
static const char gfx_ucode_data[16] __attribute__((aligned(16))) = "ZANTH DEMO GFX";

static OSMesgQueue vi_queue;
static OSMesg vi_buf[2];
static Gfx dl_storage[2][DL_COMMANDS] __attribute__((aligned(16)));
static u64 dram_stack[128];
static u64 output_fifo[256];
static OSTask task __attribute__((aligned(16)));

static const Vp viewport = {
    {DEMO_SCREEN_W * 2, DEMO_SCREEN_H * 2, 0x1FF, 0},
    {DEMO_SCREEN_W * 2, DEMO_SCREEN_H * 2, 0x1FF, 0},
};

static const Vtx vertices[6] = {
    {-60, -50, 0, 0, 0, 0, 0xFF, 0x40, 0x40, 0xFF}, {60, -50, 0, 0, 0, 0, 0x40, 0xFF, 0x40, 0xFF},
    {0, 60, 0, 0, 0, 0, 0x40, 0x40, 0xFF, 0xFF},    {-110, 70, 0, 0, 0, 0, 0xFF, 0xFF, 0x40, 0xFF},
    {-80, 100, 0, 0, 0, 0, 0xFF, 0xFF, 0x40, 0xFF}, {-140, 100, 0, 0, 0, 0, 0xFF, 0x80, 0x00, 0xFF},
};

static void mtx_from_fixed(Mtx* m, const s32 f[16]) {
    for (u32 i = 0; i < 16; i++) {
        m->whole[i] = (u16)((u32)f[i] >> 16);
        m->frac[i] = (u16)f[i];
    }
}

/* Orthographic projection of x in [-160, 160], y in [-120, 120], z in [-10, 10]. */
static void projection(Mtx* m) {
    s32 f[16] = {0};
    f[0] = 0x10000 / 160;
    f[5] = 0x10000 / 120;
    f[10] = -0x20000 / 20;
    f[15] = 0x10000;
    mtx_from_fixed(m, f);
}

static void cmd(Gfx** p, u32 w0, u32 w1) {
    (*p)->w0 = w0;
    (*p)->w1 = w1;
    (*p)++;
}

void gfx_init(void) {
    gDlBufSize = sizeof dl_storage[0];
    gDlBufs[0] = dl_storage[0];
    gDlBufs[1] = dl_storage[1];
    osCreateMesgQueue(&vi_queue, vi_buf, 2);
    osViSetMode((void*)vi_mode_ntsc_lan1);
    osViSetEvent(&vi_queue, RETRACE_MSG, 1);
    osViBlack(0);
}

void gfx_frame(u32 frame) {
    DemoResults* r = demo_results();
    void* fb = (void*)(frame & 1 ? DEMO_FB1_ADDR : DEMO_FB0_ADDR);
    Gfx* dl = gDlBufs[frame & 1];
    Gfx* p = dl;

    Mtx* proj = Gfx_AllocMtx();
    Mtx* view = Gfx_AllocMtx();
    s32 rot[16];
    projection(proj);
    Cop2_RotLoad(rot, (s32)(frame * 3));
    mtx_from_fixed(view, rot);

    u32 bar = 16 + (frame % 256);
    u32 fill_bg = GPACK_RGBA5551(0x10, 0x18, 0x40, 1);
    u32 fill_bar = GPACK_RGBA5551(0xF0, 0xC0, 0x20, 1);

    cmd(&p, (G_SETCIMG << 24) | (G_IM_FMT_RGBA << 21) | (G_IM_SIZ_16b << 19) | (DEMO_SCREEN_W - 1),
        osVirtualToPhysical(fb));
    cmd(&p, G_RDPPIPESYNC << 24, 0);
    cmd(&p, (G_SETOTHERMODE_H << 24) | (G_MDSFT_CYCLETYPE << 8) | 2, G_CYC_FILL);
    cmd(&p, (G_SETSCISSOR << 24) | G_XY(0, 0), G_XY(DEMO_SCREEN_W, DEMO_SCREEN_H));
    cmd(&p, G_SETFILLCOLOR << 24, (fill_bg << 16) | fill_bg);
    cmd(&p, (G_FILLRECT << 24) | G_XY(DEMO_SCREEN_W - 1, DEMO_SCREEN_H - 1), G_XY(0, 0));
    cmd(&p, G_RDPPIPESYNC << 24, 0);
    cmd(&p, G_SETFILLCOLOR << 24, (fill_bar << 16) | fill_bar);
    cmd(&p, (G_FILLRECT << 24) | G_XY(16 + bar, 215), G_XY(16, 200));
    cmd(&p, G_RDPPIPESYNC << 24, 0);
    cmd(&p, (G_SETOTHERMODE_H << 24) | (G_MDSFT_CYCLETYPE << 8) | 2, G_CYC_1CYCLE);
    cmd(&p, G_CC_SHADE_W0, G_CC_SHADE_W1);
    cmd(&p, (G_MOVEMEM << 24) | (G_MV_VIEWPORT << 16) | sizeof(Vp), (u32)&viewport);
    cmd(&p, (G_MTX << 24) | ((G_MTX_PROJECTION | G_MTX_LOAD) << 16) | sizeof(Mtx), (u32)proj);
    cmd(&p, (G_MTX << 24) | ((G_MTX_MODELVIEW | G_MTX_LOAD) << 16) | sizeof(Mtx), (u32)view);
    cmd(&p, (G_SETGEOMETRYMODE << 24), G_SHADE | G_SHADING_SMOOTH);
    cmd(&p, (G_VTX << 24) | (0u << 16) | (6u << 10) | (sizeof vertices - 1), (u32)vertices);
    cmd(&p, G_TRI1 << 24, (0u << 16) | (2u << 8) | 4u);
    cmd(&p, (G_TRI2 << 24) | (6u << 16) | (8u << 8) | 10u, (0u << 16) | (4u << 8) | 6u);
    cmd(&p, G_RDPFULLSYNC << 24, 0);
    cmd(&p, G_ENDDL << 24, 0);

    memset(&task, 0, sizeof task);
    task.type = M_GFXTASK;
    task.ucode = (u64*)gfx_ucode_text;
    task.ucode_size = sizeof gfx_ucode_text;
    task.ucode_data = (u64*)gfx_ucode_data;
    task.ucode_data_size = sizeof gfx_ucode_data;
    task.dram_stack = dram_stack;
    task.dram_stack_size = sizeof dram_stack;
    task.output_buff = output_fifo;
    task.output_buff_size = output_fifo + sizeof output_fifo / sizeof output_fifo[0];
    task.data_ptr = (u64*)dl;
    task.data_size = (u32)((u8*)p - (u8*)dl);
    rsp_run(&task, 1);
    r->gfx_tasks++;
    demo_check(DEMO_CHECK_GFX, 1, 0);

    osRecvMesg(&vi_queue, NULL, OS_MESG_BLOCK);
    r->retraces++;
    if (r->retraces >= 3) demo_check(DEMO_CHECK_RETRACE, 1, 0);
    osViSwapBuffer(fb);
    Gfx_FrameEnd();
}
