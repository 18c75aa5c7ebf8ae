/* The demo game's own routines, variables and checks. */
#ifndef ZANTH_DEMO_GAME_H
#define ZANTH_DEMO_GAME_H

#include "demo/course.h"
#include "demo/results.h"
#include "ultra.h"

/* Thread ids and priorities. */
#define THREAD_ID_IDLE 1
#define THREAD_ID_PI 2
#define THREAD_ID_MAIN 3
#define THREAD_ID_HIGH 4
#define THREAD_ID_LOW 5
#define PRI_IDLE_START 10
#define PRI_PI 150
#define PRI_MAIN 10
#define PRI_HIGH 20
#define PRI_LOW 5

#define STACK_SIZE 0x2000

/* Results */
DemoResults* demo_results(void);
void demo_results_reset(void);
u32 demo_time_ms(void);
void demo_check(u32 index, u32 pass, u32 detail);

/* Places where a host may step in (hooks.c). */
void Game_EntryHook(void);
void Music_LoadSongHook(void* loader, u32 song);
s32 Front_SkipIntroQuery(void);
void Front_NoticeHook(void);
void NameEntry_Hook(void);
void Phys_StepBeginHook(void);
void Phys_StepEndHook(void);

/* Checks that run once, in order, on the main thread. */
void check_arith64(void);
void check_threads_and_queues(void);
void check_timer(void);
void check_pi_dma(void);

/* The PI thread (osPiStartDma's server). */
void pi_manager_start(void);
void Pi_DmaThread(void* arg);

/* Per-frame work. */
void cont_init(void);
void cont_read(void);
extern OSContPad g_pads[MAXCONTROLLERS];
/* A presses of port 1 seen so far: the menu cursor's row. */
extern u32 g_cursor_row;
/* 1 while the picture holds still (an L press of port 1 toggles it): only the cursor moves. */
extern u32 g_picture_held;
void pak_check(void);
void pak_store_results(void);
void audio_init(void);
void audio_frame(void);
void gfx_init(void);
void gfx_frame(u32 frame);
void front_frame(u32 frame);
/* Console time when the frame loop got going (the end of its second frame), 0 before: the first
 * frames' graphics tasks may wait on the host's renderer building its shaders, seconds on a slow
 * host, and what keeps to console time after the boot counts from here. */
extern u32 g_frames_ms;
void world_frame(u32 frame);
/* The course (course.c): its record cleared at the game's start, each port-0 read noted, the triggers
 * and draw of one frame with the view's far distance, and the world item with an id. */
void course_reset(void);
DemoCourse* demo_course(void);
void course_note_read(const OSContPad* pad);
void course_frame(u32 frame, f32 far);
void* course_find(u32 id);
f32 course_item_x(const void* item);
void mod_probe_frame(void);

/* Events of the signal processor: SP and DP done. */
extern OSMesgQueue g_rsp_queue;
#define MSG_SP_DONE ((OSMesg)0x5350)
#define MSG_DP_DONE ((OSMesg)0x4450)
void rsp_init(void);
void rsp_run(OSTask* task, u32 wait_dp);

/* Game-address-table routines and variables (see layout.txt). */
void GameEntry(void);
u32 Mod_Probe(void);
void Mod_Frame(u32 frame);
s32 Front_IntroUpdate(u32 frame);
void Front_NoticeUpdate(u32 frame);
void NameEntry_Update(u32 frame);
s32 CourseSelect_UpdateLock(u32 course);
void Music_LoadSong(void* loader, u32 song);
void View_SetFrustum(void* view, f32 left, f32 right, f32 bottom, f32 top, f32 near, f32 far);
void View_ComputeCullPlanes(void* view);
struct MainHeap;
void* Heap_Alloc(struct MainHeap* heap, u32 size, u32 align);
void* Gfx_AllocMtx(void);
/* Lays out the main heap's one free block and takes the two frames' matrix pools from it. */
void heap_init(void);
void Gfx_FrameEnd(void);
s32 Cop2_MacReadback(const s32* m, const s32* v);
void Cop2_RotLoad(s32* m, s32 angle);

#endif
