/* The game's PI thread: serves osPiStartDma requests one at a time by raw DMA,
 * waiting for the PI event after each, and answers on the request's return queue. */
#include "demo/rom_pattern.h"
#include "game.h"
#include "pi_manager.h"

/* A DMA request travels by pointer: pi_manager_start publishes the command queue and starts the
   thread, which takes each OSIoMesg, runs its transfer, waits for the PI event on a private queue
   and sends the same pointer back. check_pi_dma is a client of this path, so the manager must be
   running first; it compares a ROM pattern, then records one probe word. */
#define PI_EVENT_MSG ((OSMesg)0x5049)

static OSThread pi_thread;
static u64 pi_stack[STACK_SIZE / 8];
static OSMesgQueue pi_command_queue;
static OSMesg pi_command_buf[8];
static OSMesgQueue pi_event_queue;
static OSMesg pi_event_buf[1];

FIXED(Pi_DmaThread) void Pi_DmaThread(void* arg) {
    (void)arg;
    osCreateMesgQueue(&pi_event_queue, pi_event_buf, 1);
    osSetEventMesg(OS_EVENT_PI, &pi_event_queue, PI_EVENT_MSG);
    for (;;) {
        OSMesg m;
        osRecvMesg(&pi_command_queue, &m, OS_MESG_BLOCK);
        OSIoMesg* io = (OSIoMesg*)m;
        /* Every type other than a DMA read is carried out as a write. */
        s32 direction = io->hdr.type == OS_MESG_TYPE_DMAREAD ? OS_READ : OS_WRITE;
        osPiRawStartDma(direction, io->devAddr, io->dramAddr, io->size);
        osRecvMesg(&pi_event_queue, NULL, OS_MESG_BLOCK);
        /* Without blocking, a full return queue loses the answer instead of stalling the thread. */
        if (io->hdr.retQueue != NULL) osSendMesg(io->hdr.retQueue, m, OS_MESG_NOBLOCK);
    }
}

void pi_manager_start(void) {
    osCreateMesgQueue(&pi_command_queue, pi_command_buf, 8);
    __osPiCommandQueue = &pi_command_queue;
    osCreateThread(&pi_thread, THREAD_ID_PI, Pi_DmaThread, NULL, pi_stack + STACK_SIZE / 8, PRI_PI);
    osStartThread(&pi_thread);
}

static u32 dma_buf[DEMO_PATTERN_SIZE / 4] __attribute__((aligned(16)));
static u32 probe_buf[4] __attribute__((aligned(16)));

void check_pi_dma(void) {
    static OSMesgQueue queue;
    static OSMesg buf[1];
    static OSIoMesg io;
    OSMesg m = NULL;
    /* One bit per failed step: a pattern mismatch alone gives 8. */
    u32 fail = 0;

    if (osCartRomInit() == NULL) fail |= 1u << 0;
    osCreateMesgQueue(&queue, buf, 1);
    /* Drops stale cache lines, so the comparison reads what the DMA put in RDRAM. */
    osInvalDCache(dma_buf, sizeof dma_buf);
    if (osPiStartDma(&io, OS_MESG_PRI_NORMAL, OS_READ, DEMO_PATTERN_ROM, dma_buf, sizeof dma_buf, &queue) !=
        0)
        fail |= 1u << 1;
    osRecvMesg(&queue, &m, OS_MESG_BLOCK);
    if (m != (OSMesg)&io) fail |= 1u << 2;
    for (u32 i = 0; i < DEMO_PATTERN_SIZE / 4; i++) {
        if (dma_buf[i] != demo_pattern_word(i)) {
            fail |= 1u << 3;
            break;
        }
    }
    demo_check(DEMO_CHECK_PI_DMA, fail == 0, fail);

    osInvalDCache(probe_buf, sizeof probe_buf);
    if (osPiStartDma(&io, OS_MESG_PRI_NORMAL, OS_READ, DEMO_PROBE_WORD_ROM, probe_buf, sizeof probe_buf, &queue) == 0) {
        osRecvMesg(&queue, &m, OS_MESG_BLOCK);
        demo_results()->rom_word = probe_buf[0];
    }
}
