/* Threads of several priorities and message queues. The thread check records the
 * order in which the steps run, one nibble per step; priority scheduling gives
 * 1 2 3 4 5 6: a started higher-priority thread runs at once, a lower one only once
 * the main thread blocks. */
#include "game.h"

static OSThread high_thread;
static OSThread low_thread;
static u64 high_stack[STACK_SIZE / 8];
static u64 low_stack[STACK_SIZE / 8];
static OSMesgQueue high_queue;
static OSMesgQueue reply_queue;
static OSMesg high_buf[1];
static OSMesg reply_buf[2];
/* Nothing resets this count or the recorded order here, so check_threads can pass only on its
   first run. */
static u32 trace_steps;

static void trace(u32 step) {
    DemoResults* r = demo_results();
    /* The newest step takes the lowest nibble: 0x12 followed by step 3 becomes 0x123. */
    r->thread_order = (r->thread_order << 4) | step;
    trace_steps++;
}

static void high_entry(void* arg) {
    (void)arg;
    OSMesg m;
    trace(1);
    osRecvMesg(&high_queue, &m, OS_MESG_BLOCK);
    trace(3);
    /* Adding 1 shows that the reply was made from the received message: 0x40 comes back as 0x41. */
    osSendMesg(&reply_queue, (OSMesg)((u32)m + 1), OS_MESG_BLOCK);
    osDestroyThread(NULL);
}

static void low_entry(void* arg) {
    (void)arg;
    trace(5);
    osSendMesg(&reply_queue, (OSMesg)0x10, OS_MESG_BLOCK);
    osDestroyThread(NULL);
}

static u32 check_threads(void) {
    OSMesg first = NULL;
    OSMesg second = NULL;
    u32 fail = 0;

    osCreateMesgQueue(&high_queue, high_buf, 1);
    /* Room for both replies, so neither sender has to wait for the main thread. */
    osCreateMesgQueue(&reply_queue, reply_buf, 2);
    /* The stack argument is the end of the array, as stacks grow downwards. */
    osCreateThread(&high_thread, THREAD_ID_HIGH, high_entry, NULL, high_stack + STACK_SIZE / 8, PRI_HIGH);
    osCreateThread(&low_thread, THREAD_ID_LOW, low_entry, NULL, low_stack + STACK_SIZE / 8, PRI_LOW);
    /* Started first, yet it only becomes ready: the main thread outranks it until the second
       receive below blocks. */
    osStartThread(&low_thread);
    osStartThread(&high_thread);
    trace(2);
    /* Wakes the high thread, which has waited since step 1; it records step 3 and replies before
       step 4 is recorded. */
    osSendMesg(&high_queue, (OSMesg)0x40, OS_MESG_BLOCK);
    trace(4);
    /* The high thread's reply is already queued, so this returns at once. */
    osRecvMesg(&reply_queue, &first, OS_MESG_BLOCK);
    osRecvMesg(&reply_queue, &second, OS_MESG_BLOCK);
    trace(6);

    if (demo_results()->thread_order != 0x123456 || trace_steps != 6) fail |= 1u << 0;
    if (first != (OSMesg)0x41 || second != (OSMesg)0x10) fail |= 1u << 1;
    if (osGetThreadId(NULL) != THREAD_ID_MAIN || osGetThreadPri(NULL) != PRI_MAIN) fail |= 1u << 2;
    /* NULL means the calling thread; the priority is put back afterwards so that later checks run
       at PRI_MAIN. */
    osSetThreadPri(NULL, PRI_MAIN + 1);
    if (osGetThreadPri(NULL) != PRI_MAIN + 1) fail |= 1u << 3;
    osSetThreadPri(NULL, PRI_MAIN);
    return fail;
}

static u32 check_queues(void) {
    OSMesgQueue q;
    OSMesg buf[2];
    OSMesg m = NULL;
    /* Each failed condition sets its own bit, so the word given to demo_check tells which ones
       failed. */
    u32 fail = 0;

    osCreateMesgQueue(&q, buf, 2);
    if (osRecvMesg(&q, &m, OS_MESG_NOBLOCK) != -1) fail |= 1u << 0;
    if (osSendMesg(&q, (OSMesg)1, OS_MESG_NOBLOCK) != 0) fail |= 1u << 1;
    if (osSendMesg(&q, (OSMesg)2, OS_MESG_NOBLOCK) != 0) fail |= 1u << 2;
    /* The queue holds two messages, so a third must be refused without disturbing them. */
    if (osSendMesg(&q, (OSMesg)3, OS_MESG_NOBLOCK) != -1) fail |= 1u << 3;
    if (q.validCount != 2) fail |= 1u << 4;
    if (osRecvMesg(&q, &m, OS_MESG_NOBLOCK) != 0 || m != (OSMesg)1) fail |= 1u << 5;
    /* Jamming puts the message at the front, so 9 must come out before the 2 that was sent
       earlier. */
    if (osJamMesg(&q, (OSMesg)9, OS_MESG_NOBLOCK) != 0) fail |= 1u << 6;
    if (osRecvMesg(&q, &m, OS_MESG_NOBLOCK) != 0 || m != (OSMesg)9) fail |= 1u << 7;
    if (osRecvMesg(&q, &m, OS_MESG_NOBLOCK) != 0 || m != (OSMesg)2) fail |= 1u << 8;
    if (osRecvMesg(&q, NULL, OS_MESG_NOBLOCK) != -1) fail |= 1u << 9;
    return fail;
}

void check_threads_and_queues(void) {
    u32 fail = check_threads();
    demo_check(DEMO_CHECK_THREADS, fail == 0, fail);
    fail = check_queues();
    demo_check(DEMO_CHECK_MESGQ, fail == 0, fail);
}
