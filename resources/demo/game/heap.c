/* The main heap, the matrix pools of the two frames and the frame's end. */
#include "game.h"
#include "gbi.h"

#define HEAP_SIZE 0x40000u
#define MTX_PER_FRAME 16

typedef struct MainHeap {
    u32 base;
    u32 cur;
    u32 end;
} MainHeap;

static u8 heap_storage[HEAP_SIZE] __attribute__((aligned(16)));
static Mtx mtx_pool[2][MTX_PER_FRAME];

FIXED(gMainHeap) MainHeap gMainHeap = {0, 0, 0};
FIXED(gDlBufSize) u32 gDlBufSize;
FIXED(gDlBufs) Gfx* gDlBufs[2];
FIXED(gMtxPools) Mtx* gMtxPools[2];
FIXED(gMtxCount) s32 gMtxCount;
FIXED(gMtxScratch) Mtx gMtxScratch;
FIXED(gMtxResetCount) s32 gMtxResetCount = 0;
FIXED(gFrameIndex) s32 gFrameIndex = 0;
FIXED(gTvType) s32 gTvType = 0;

FIXED(Heap_Alloc) void* Heap_Alloc(u32 size) {
    if (gMainHeap.base == 0) {
        gMainHeap.base = (u32)heap_storage;
        gMainHeap.cur = gMainHeap.base;
        gMainHeap.end = gMainHeap.base + HEAP_SIZE;
    }
    size = (size + 15u) & ~15u;
    if (size > gMainHeap.end - gMainHeap.cur) return NULL;
    void* p = (void*)gMainHeap.cur;
    gMainHeap.cur += size;
    return p;
}

FIXED(Gfx_AllocMtx) void* Gfx_AllocMtx(void) {
    if (gMtxPools[0] == NULL) {
        gMtxPools[0] = mtx_pool[0];
        gMtxPools[1] = mtx_pool[1];
    }
    if (gMtxCount >= MTX_PER_FRAME) return &gMtxScratch;
    return &gMtxPools[gFrameIndex & 1][gMtxCount++];
}

FIXED(Gfx_FrameEnd) void Gfx_FrameEnd(void) {
    gMtxCount = 0;
    gMtxResetCount++;
    gFrameIndex++;
}
