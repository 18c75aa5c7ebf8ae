/* The demo's console-library layer: types in the console library's published
 * layouts and the routines the demo calls, under the console library's names.
 * The host replaces the routines (see os/), so the records must keep the layouts
 * the host reads. */
#ifndef ZANTH_DEMO_ULTRA_H
#define ZANTH_DEMO_ULTRA_H

#include "types.h"

/* The compiler's own size type, so that these sources also build for the host's tests. */
typedef __SIZE_TYPE__ size_t;

#define NULL ((void*)0)

/* Places a routine or variable at its fixed address of the code layout: the
 * linker script puts each ".fixed.<name>" section at the address of the game-address
 * table, or fails the link when it does not fit. */
#define FIXED(name) __attribute__((section(".fixed." #name), used))

typedef void* OSMesg;
typedef s32 OSPri;
typedef s32 OSId;
typedef u64 OSTime;
typedef u32 OSEvent;

typedef struct OSThread {
    struct OSThread* next; /* 0x00 */
    OSPri priority;        /* 0x04 */
    void* queue;           /* 0x08 */
    void* tlnext;          /* 0x0C */
    u16 state;             /* 0x10 */
    u16 flags;             /* 0x12 */
    OSId id;               /* 0x14 */
    u32 fp;                /* 0x18 */
    void* thprof;          /* 0x1C */
    u64 context[50];       /* 0x20: saved registers, 0x190 bytes */
} OSThread;                /* 0x1B0 bytes */

typedef struct OSMesgQueue {
    OSThread* mtqueue;   /* threads waiting for a message */
    OSThread* fullqueue; /* threads waiting for room */
    s32 validCount;
    s32 first;
    s32 msgCount;
    OSMesg* msg;
} OSMesgQueue;

typedef struct OSTimer {
    struct OSTimer* next;
    struct OSTimer* prev;
    OSTime interval; /* 0x08 */
    OSTime value;    /* 0x10 */
    OSMesgQueue* mq; /* 0x18 */
    OSMesg msg;      /* 0x1C */
} OSTimer;

typedef struct OSMesgHdr {
    u16 type;
    u8 pri;
    u8 status;
    OSMesgQueue* retQueue;
} OSMesgHdr;

typedef struct OSPiHandle OSPiHandle;

typedef struct OSIoMesg {
    OSMesgHdr hdr;        /* 0x00 */
    void* dramAddr;       /* 0x08 */
    u32 devAddr;          /* 0x0C */
    u32 size;             /* 0x10 */
    OSPiHandle* piHandle; /* 0x14 */
} OSIoMesg;

typedef struct OSTask {
    u32 type;
    u32 flags;
    u64* ucode_boot;
    u32 ucode_boot_size;
    u64* ucode; /* 0x10 */
    u32 ucode_size;
    u64* ucode_data; /* 0x18 */
    u32 ucode_data_size;
    u64* dram_stack;
    u32 dram_stack_size;
    u64* output_buff;
    u64* output_buff_size;
    u64* data_ptr; /* 0x30 */
    u32 data_size;
    u64* yield_data_ptr;
    u32 yield_data_size;
} OSTask; /* 64 bytes */

typedef struct OSContStatus {
    u16 type;
    u8 status;
    u8 errnum;
} OSContStatus;

typedef struct OSContPad {
    u16 button;
    s8 stick_x;
    s8 stick_y;
    u8 errnum;
} OSContPad;

typedef struct OSPfs {
    s32 status;
    OSMesgQueue* queue; /* 0x04 */
    s32 channel;        /* 0x08 */
    u8 id[32];
    u8 label[32];
    s32 version;
    s32 dir_size;
    s32 inode_table;
    s32 minode_table;
    s32 dir_table;
    s32 inode_start_page;
    u8 banks;
    u8 activebank;
} OSPfs;

#define OS_MESG_NOBLOCK 0
#define OS_MESG_BLOCK 1
#define OS_READ 0
#define OS_WRITE 1
#define OS_MESG_PRI_NORMAL 0

#define OS_EVENT_SI 5
#define OS_EVENT_SP 4
#define OS_EVENT_PI 8
#define OS_EVENT_DP 9

#define OS_PRIORITY_IDLE 0

#define M_GFXTASK 1
#define M_AUDTASK 2

#define PFS_READ 0
#define PFS_WRITE 1
#define PFS_ERR_INVALID 5

#define MAXCONTROLLERS 4

/* Count register ticks: 46.875 per microsecond. */
#define OS_USEC_TO_CYCLES(n) (((u64)(n)*375u) / 8u)

/* Threads */
void osCreateThread(OSThread* t, OSId id, void (*entry)(void*), void* arg, void* sp, OSPri pri);
void osStartThread(OSThread* t);
void osStopThread(OSThread* t);
void osDestroyThread(OSThread* t);
void osSetThreadPri(OSThread* t, OSPri pri);
OSPri osGetThreadPri(OSThread* t);
OSId osGetThreadId(OSThread* t);

/* Message queues and events */
void osCreateMesgQueue(OSMesgQueue* mq, OSMesg* msg, s32 count);
s32 osSendMesg(OSMesgQueue* mq, OSMesg msg, s32 flag);
s32 osJamMesg(OSMesgQueue* mq, OSMesg msg, s32 flag);
s32 osRecvMesg(OSMesgQueue* mq, OSMesg* msg, s32 flag);
void osSetEventMesg(OSEvent e, OSMesgQueue* mq, OSMesg msg);

/* Time */
u32 osGetCount(void);
OSTime osGetTime(void);
s32 osSetTimer(OSTimer* t, OSTime countdown, OSTime interval, OSMesgQueue* mq, OSMesg msg);

/* Start-up, caches, addresses */
void osInitialize(void);
void osWritebackDCacheAll(void);
void osWritebackDCache(void* p, s32 len);
void osInvalDCache(void* p, s32 len);
void osInvalICache(void* p, s32 len);
u32 osVirtualToPhysical(void* p);

/* Cartridge */
OSPiHandle* osCartRomInit(void);
void osCreatePiManager(OSPri pri, OSMesgQueue* cmdq, OSMesg* cmdbuf, s32 count);
s32 osPiStartDma(OSIoMesg* mb, s32 pri, s32 direction, u32 devAddr, void* dram, u32 size, OSMesgQueue* mq);
s32 osPiRawStartDma(s32 direction, u32 devAddr, void* dram, u32 size);

/* Video */
void osCreateViManager(OSPri pri);
void osViSetMode(void* mode);
void osViSetEvent(OSMesgQueue* mq, OSMesg msg, u32 retrace);
void osViSwapBuffer(void* fb);
void osViBlack(u8 on);
void* osViGetCurrentFramebuffer(void);

/* Signal processor */
void osSpTaskLoad(OSTask* t);
void osSpTaskStartGo(OSTask* t);

/* Audio */
s32 osAiSetFrequency(u32 rate);
s32 osAiSetNextBuffer(void* buf, u32 size);
u32 osAiGetLength(void);
u32 osAiGetStatus(void);

/* Controllers and the Controller Pak */
s32 osContInit(OSMesgQueue* mq, u8* bitpattern, OSContStatus* status);
s32 osContStartQuery(OSMesgQueue* mq);
void osContGetQuery(OSContStatus* status);
s32 osContStartReadData(OSMesgQueue* mq);
void osContGetReadData(OSContPad* pads);
s32 osPfsInitPak(OSMesgQueue* mq, OSPfs* pfs, s32 channel);
s32 osPfsFindFile(OSPfs* pfs, u16 company, u32 game, u8* name, u8* ext, s32* file_no);
s32 osPfsAllocateFile(OSPfs* pfs, u16 company, u32 game, u8* name, u8* ext, s32 length, s32* file_no);
s32 osPfsReadWriteFile(OSPfs* pfs, s32 file_no, u8 flag, s32 offset, s32 size, u8* data);
s32 osPfsFreeBlocks(OSPfs* pfs, s32* bytes);

/* Memory */
void* memcpy(void* dst, const void* src, size_t n);
void* memset(void* dst, int c, size_t n);

#endif
