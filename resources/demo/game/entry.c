/* The game's entry and its threads: the idle thread starts the PI thread and the
 * main thread, then drops to the lowest priority and idles; the main thread runs the
 * one-time checks and then the frame loop. */
#include "game.h"
#include "layout.h"

static OSThread idle_thread;
static OSThread main_thread;
static u64 idle_stack[STACK_SIZE / 8];
static u64 main_stack[STACK_SIZE / 8];

extern s32 gTvType;

u32 g_frames_ms;

static void main_entry(void* arg) {
    (void)arg;
    check_arith64();
    check_threads_and_queues();
    check_timer();
    check_pi_dma();

    rsp_init();
    cont_init();
    pak_check();
    audio_init();
    gfx_init();

    /* The results note is renewed by console time, not by frames, so that a slow host still leaves
     * recent results behind when its run ends. */
    u32 stored_ms = demo_results()->start_ms;
    for (u32 frame = 0;; frame++) {
        cont_read();
        front_frame(frame);
        world_frame(frame);
        audio_frame();
        gfx_frame(frame);
        mod_probe_frame();
        Mod_Frame(frame);
        u32 now = demo_time_ms();
        if (frame == 1) g_frames_ms = now;
        u32 every = g_frames_ms == 0 || now - g_frames_ms < DEMO_RESULTS_EARLY_MS ? DEMO_RESULTS_STORE_MS
                                                                                 : DEMO_RESULTS_LATE_MS;
        if (now - stored_ms >= every) {
            pak_store_results();
            stored_ms = now;
        }
    }
}

static void idle_entry(void* arg) {
    (void)arg;
    pi_manager_start();
    osCreateThread(&main_thread, THREAD_ID_MAIN, main_entry, NULL, main_stack + STACK_SIZE / 8, PRI_MAIN);
    osStartThread(&main_thread);
    osSetThreadPri(NULL, OS_PRIORITY_IDLE);
    for (;;) {
    }
}

FIXED(GameEntry) void GameEntry(void) {
    Game_EntryHook();
    osInitialize();
    demo_results_reset();
    course_reset();
    demo_results()->start_ms = demo_time_ms();
    gTvType = *(volatile s32*)OS_TV_TYPE_ADDR;
    osCreateThread(&idle_thread, THREAD_ID_IDLE, idle_entry, NULL, idle_stack + STACK_SIZE / 8,
                   PRI_IDLE_START);
    /* On the console this start never comes back: the boot has no thread to return to. Hosts that
     * run the boot on a thread of its own return here, and the boot ends. */
    osStartThread(&idle_thread);
}
