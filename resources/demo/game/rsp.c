/* Runs signal-processor tasks and waits for their done messages. */
#include "game.h"

/* SP and DP completions share this queue, so rsp_init must come before rsp_run, which accepts them
   in either order. */
OSMesgQueue g_rsp_queue;
static OSMesg rsp_buf[8];

void rsp_init(void) {
    osCreateMesgQueue(&g_rsp_queue, rsp_buf, 8);
    osSetEventMesg(OS_EVENT_SP, &g_rsp_queue, MSG_SP_DONE);
    osSetEventMesg(OS_EVENT_DP, &g_rsp_queue, MSG_DP_DONE);
}

void rsp_run(OSTask* task, u32 wait_dp) {
    u32 sp_done = 0;
    u32 dp_done = !wait_dp;
    /* The RSP reads RDRAM, not the CPU's cache, so task data must be written back first. */
    osWritebackDCacheAll();
    osSpTaskLoad(task);
    osSpTaskStartGo(task);
    while (!sp_done || !dp_done) {
        OSMesg m;
        osRecvMesg(&g_rsp_queue, &m, OS_MESG_BLOCK);
        if (m == MSG_SP_DONE) sp_done = 1;
        if (m == MSG_DP_DONE) dp_done = 1;
    }
}
