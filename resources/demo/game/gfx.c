/* One graphics task per frame, its lists built by gfx_list.c: the clear, a bar whose
 * width follows the frame count, a perspective scene whose camera cuts every 5 seconds (counted in
 * the course record), the overlay's meters, shaded triangles turning about the screen's centre
 * and a textured triangle and rectangle, and the host's extended commands; every fourth
 * second a two-player frame. After the task the words the host may have edited and the
 * extended commands' support word go to the results. The frame then waits
 * for its retrace message, which the video interface posts every second retrace (the game
 * runs at 30 frames a second), and is shown. */
#include "game.h"
#include "gfx_list.h"
#include "layout.h"

#define RETRACE_MSG ((OSMesg)0x5649)
/* Retraces per frame: 30 frames a second. */
#define RETRACES_PER_FRAME 2
/* A frame's display-list buffer: the frame's list, then room for the heavy frame's objects. */
#define DL_BUF_COMMANDS 3072u
/* Once every 8 seconds one frame draws this many objects, each under a matrix of its own. */
#define HEAVY_OBJECTS 700u
#define HEAVY_PERIOD 240u
#define HEAVY_FRAME 30u
/* Frames a second, and every fourth second is a two-player frame. */
#define FRAMES_PER_SECOND 30u

extern u32 gDlBufSize;
extern Gfx* gDlBufs[2];
extern Mtx* gMtxPools[2];
extern Mtx gMtxScratch;
extern s32 gMtxResetCount;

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

/* The graphics microcode's segments, named and patterned as the host knows them. */
static u8 gfx_ucode_text[DEMO_F3DEX2_TEXT_SIZE] __attribute__((aligned(16)));
static u8 gfx_ucode_data[DEMO_F3DEX2_DATA_SIZE] __attribute__((aligned(16)));

static OSMesgQueue vi_queue;
static OSMesg vi_buf[2];
static Gfx dl_storage[2][DL_BUF_COMMANDS] __attribute__((aligned(16)));
static u32 frame_matrices;
static DemoScene scene;
static DemoCamera cameras[2];
static u64 dram_stack[128];
static u64 output_fifo[256];
static OSTask task __attribute__((aligned(16)));

void gfx_init(void) {
    DemoResults* r = demo_results();
    heap_init();
    for (u32 i = 0; i < 2; i++) {
        u32 bytes = gMtxPools[i] != NULL ? ((const u32*)gMtxPools[i])[-1] : 0;
        r->mtx_pools[i] = (bytes / sizeof(Mtx)) << 20 | (osVirtualToPhysical(gMtxPools[i]) >> 3 & 0xFFFFFu);
    }
    gDlBufSize = sizeof dl_storage[0];
    gDlBufs[0] = dl_storage[0];
    gDlBufs[1] = dl_storage[1];
    osCreateMesgQueue(&vi_queue, vi_buf, 2);
    osViSetMode((void*)vi_mode_ntsc_lan1);
    osViSetEvent(&vi_queue, RETRACE_MSG, RETRACES_PER_FRAME);
    osViBlack(0);
    demo_ucode_segment(gfx_ucode_text, sizeof gfx_ucode_text, DEMO_F3DEX2_TEXT_NAME);
    demo_ucode_segment(gfx_ucode_data, sizeof gfx_ucode_data, DEMO_F3DEX2_DATA_NAME);
    demo_scene_init(&scene);
}

static void copy_edited_words(DemoResults* r, const Gfx* dl, u32 two_player) {
    r->edit_scissor = dl[DEMO_AT_SCISSOR].w1;
    for (u32 i = 0; i < 3; i++) {
        r->edit_clear[2 * i] = dl[DEMO_AT_CLEAR + i].w0;
        r->edit_clear[2 * i + 1] = dl[DEMO_AT_CLEAR + i].w1;
    }
    r->edit_band = dl[DEMO_AT_BAND].w0;
    r->edit_inset_scissor[0] = dl[DEMO_AT_INSET_SCISSOR].w0;
    r->edit_inset_scissor[1] = dl[DEMO_AT_INSET_SCISSOR].w1;
    r->edit_inset_fill[0] = dl[DEMO_AT_INSET_FILL].w0;
    r->edit_inset_fill[1] = dl[DEMO_AT_INSET_FILL].w1;
    r->edit_fog = dl[DEMO_AT_FOG].w1;
    r->edit_halves[0] = dl[DEMO_AT_HALF_LEFT].w0;
    r->edit_halves[1] = dl[DEMO_AT_HALF_LEFT].w1;
    r->edit_halves[2] = dl[DEMO_AT_HALF_RIGHT].w0;
    r->edit_halves[3] = dl[DEMO_AT_HALF_RIGHT].w1;
    r->two_player = two_player;
}

/* One matrix of the frame's pool, counted; the scratch matrix once the pool ran out. */
static Mtx* frame_matrix(void) {
    Mtx* m = Gfx_AllocMtx();
    frame_matrices++;
    if (m == &gMtxScratch) demo_results()->mtx_scratch_returns++;
    return m;
}

/* The heavy frame's objects after the frame's list: each pushes a matrix of its own and
 * pops it again. */
static u32 heavy_objects(Gfx* list, const s32 rot[16]) {
    Gfx* p = list;
    for (u32 i = 0; i < HEAVY_OBJECTS; i++) {
        Mtx* m = frame_matrix();
        demo_matrix(m, rot);
        p->w0 = G_MTX << 24 | ((sizeof(Mtx) - 1) / 8) << 19 | ((G_MTX_MODELVIEW | G_MTX_MUL | G_MTX_PUSH) ^ G_MTX_PUSH);
        p->w1 = osVirtualToPhysical(m);
        p++;
        p->w0 = G_POPMTX << 24 | 0x380002u;
        p->w1 = sizeof(Mtx);
        p++;
    }
    p->w0 = G_ENDDL << 24;
    p->w1 = 0;
    p++;
    return (u32)(p - list);
}

/* The frame whose picture is drawn: the current one, or while the picture is held, the one it was
 * held at. */
static u32 shown_frame(u32 frame) {
    static u32 held;
    if (!g_picture_held) held = frame;
    return held;
}

void gfx_frame(u32 frame) {
    DemoResults* r = demo_results();
    const u32 shown = shown_frame(frame);
    void* fb = (void*)(frame & 1 ? DEMO_FB1_ADDR : DEMO_FB0_ADDR);
    Gfx* dl = gDlBufs[frame & 1];
    DemoFrameArgs args;

    gMtxResetCount++; /* the frame's matrices start afresh */
    frame_matrices = 0;
    Mtx* proj = frame_matrix();
    Mtx* view = frame_matrix();
    Mtx* square = frame_matrix();
    s32 rot[16];
    demo_projection(proj);
    Cop2_RotLoad(rot, (s32)(shown * 3));
    demo_matrix(view, rot);
    demo_square_matrix(square, shown);
    u32 heavy = frame % HEAVY_PERIOD == HEAVY_FRAME ? heavy_objects(dl + DEMO_FRAME_LIST_MAX, rot) : 0;

    demo_cursor_list(&scene, g_cursor_row);
    args.scene = osVirtualToPhysical(&scene);
    args.color_image = osVirtualToPhysical(fb);
    args.projection = osVirtualToPhysical(proj);
    args.view = osVirtualToPhysical(view);
    args.bar = 16 + (shown % 256);
    args.extra_list = heavy != 0 ? osVirtualToPhysical(dl + DEMO_FRAME_LIST_MAX) : 0;
    args.depth_image = osVirtualToPhysical((void*)DEMO_ZB_ADDR);
    args.two_player = (shown / FRAMES_PER_SECOND) % 4u == 3u;
    args.square = osVirtualToPhysical(square);
    demo_camera(&cameras[frame & 1], shown);
    args.camera = osVirtualToPhysical(&cameras[frame & 1]);
    demo_course()->camera_cuts = demo_camera_cuts(shown);
    u32 commands = demo_frame_list(dl, &args);
    /* The heavy frame's call of its objects is not part of the frame list the tests know. */
    if (heavy == 0) r->gfx_commands = commands;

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
    /* A heavy frame's task spans its objects too, which follow the list in the buffer. */
    task.data_size = (heavy != 0 ? DEMO_FRAME_LIST_MAX + heavy : commands) * sizeof(Gfx);
    if (frame_matrices > r->mtx_heaviest) r->mtx_heaviest = frame_matrices;
    scene.ext_support = 0;
    rsp_run(&task, 1);
    r->gfx_tasks++;
    copy_edited_words(r, dl, args.two_player);
    r->ext_support = scene.ext_support;
    demo_check(DEMO_CHECK_GFX, 1, 0);

    osRecvMesg(&vi_queue, NULL, OS_MESG_BLOCK);
    r->retraces++;
    if (r->retraces >= 3) demo_check(DEMO_CHECK_RETRACE, 1, 0);
    osViSwapBuffer(fb);
    Gfx_FrameEnd();
}
