/* The main heap, the matrix pools of the two frames and the frame's end. The heap is a
 * first-fit free list over memory the rest of the game leaves alone: the record's word 0
 * is the first free block and its signed word at offset 16 bounds a request (-1: none);
 * a free block keeps the next one at +4 and its size at +20. A request takes its size,
 * a 28-byte header and its alignment from the end of the first block that holds them,
 * and keeps its size in the header's last word. */
#include "game.h"
#include "gbi.h"

#define HEAP_FREE_ADDR 0x80600000u
#define HEAP_FREE_SIZE 1572864u
#define BLOCK_HEADER 28u
#define FREE_RECORD 24u
#define MTX_PER_FRAME 500u

typedef struct FreeBlock {
    u32 pad0;
    struct FreeBlock* next; /* +4 */
    u32 pad1[3];
    u32 size; /* +20 */
} FreeBlock;

typedef struct MainHeap {
    FreeBlock* first; /* 0 */
    u32 pad[3];
    s32 failed; /* 16 */
} MainHeap;

FIXED(gMainHeap) MainHeap gMainHeap = {NULL, {0, 0, 0}, 0};
FIXED(gDlBufSize) u32 gDlBufSize;
FIXED(gDlBufs) Gfx* gDlBufs[2];
FIXED(gMtxPools) Mtx* gMtxPools[2];
FIXED(gMtxCount) s32 gMtxCount;
FIXED(gMtxScratch) Mtx gMtxScratch;
FIXED(gMtxResetCount) s32 gMtxResetCount = 0;
FIXED(gFrameIndex) s32 gFrameIndex = 0;
FIXED(gTvType) s32 gTvType = 0;

FIXED(Heap_Alloc) void* Heap_Alloc(MainHeap* heap, u32 size, u32 align) {
    if (align == 0) align = 1;
    u32 need = size + BLOCK_HEADER + align;
    if (heap->failed != -1 && (s32)need >= heap->failed) return NULL;
    FreeBlock** link = &heap->first;
    for (FreeBlock* b = heap->first; b != NULL; link = &b->next, b = b->next) {
        if (b->size < need) continue;
        u32 left = b->size - need;
        if (left < FREE_RECORD) {
            *link = b->next;
        } else {
            b->size = left;
        }
        u32 p = ((u32)b + left + BLOCK_HEADER + align - 1) & ~(align - 1);
        ((u32*)p)[-1] = size;
        return (void*)p;
    }
    return NULL;
}

void heap_init(void) {
    FreeBlock* block = (FreeBlock*)HEAP_FREE_ADDR;
    block->next = NULL;
    block->size = HEAP_FREE_SIZE;
    gMainHeap.first = block;
    gMainHeap.failed = -1;
    /* The pools' set-up keeps their address in s0 across both requests, where the host
     * looks for it. */
    register Mtx** pools __asm__("$16") = gMtxPools;
    __asm__ volatile("" : "+r"(pools));
    pools[0] = Heap_Alloc(&gMainHeap, MTX_PER_FRAME * sizeof(Mtx), 8);
    __asm__ volatile("" : "+r"(pools));
    pools[1] = Heap_Alloc(&gMainHeap, MTX_PER_FRAME * sizeof(Mtx), 8);
    __asm__ volatile("" : "+r"(pools));
}

FIXED(Gfx_AllocMtx) void* Gfx_AllocMtx(void) {
    if (gMtxCount >= (s32)MTX_PER_FRAME) return &gMtxScratch;
    return &gMtxPools[gFrameIndex & 1][gMtxCount++];
}

/* The frame's matrix resets were counted as they happened; the count starts again here. */
FIXED(Gfx_FrameEnd) void Gfx_FrameEnd(void) {
    gMtxCount = 0;
    gMtxResetCount = 0;
    gFrameIndex++;
}
