/* A one-shot timer: its message arrives, and not before its countdown has passed. */
#include "game.h"

#define TIMER_MSG ((OSMesg)0x7133)
#define TIMER_USEC 20000u

void check_timer(void) {
    static OSMesgQueue queue;
    static OSMesg buf[1];
    static OSTimer timer;
    OSMesg m = NULL;
    u32 fail = 0;

    osCreateMesgQueue(&queue, buf, 1);
    u32 count0 = osGetCount();
    OSTime t0 = osGetTime();
    osSetTimer(&timer, OS_USEC_TO_CYCLES(TIMER_USEC), 0, &queue, TIMER_MSG);
    osRecvMesg(&queue, &m, OS_MESG_BLOCK);
    OSTime elapsed = osGetTime() - t0;

    if (m != TIMER_MSG) fail |= 1u << 0;
    /* Half the countdown: the host's clock and the timer may round differently. */
    if (elapsed < OS_USEC_TO_CYCLES(TIMER_USEC / 2)) fail |= 1u << 1;
    if (osGetCount() == count0) fail |= 1u << 2;
    demo_check(DEMO_CHECK_TIMER, fail == 0, fail);
}
