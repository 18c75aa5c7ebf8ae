/* Cartridge DMA requests. osPiStartDma hands a request to the game's PI thread
 * through its command queue (see game/pi_thread.c); the thread runs the raw DMA,
 * waits for the PI event and sends the request back on its return queue. */
#include "pi_manager.h"
#include "ultra.h"

OSMesgQueue* __osPiCommandQueue;

s32 osPiStartDma(OSIoMesg* mb, s32 pri, s32 direction, u32 devAddr, void* dram, u32 size, OSMesgQueue* mq) {
    if (__osPiCommandQueue == NULL) return -1;
    mb->hdr.type = direction == OS_READ ? OS_MESG_TYPE_DMAREAD : OS_MESG_TYPE_DMAWRITE;
    mb->hdr.pri = (u8)pri;
    mb->hdr.status = 0;
    mb->hdr.retQueue = mq;
    mb->dramAddr = dram;
    mb->devAddr = devAddr;
    mb->size = size;
    mb->piHandle = NULL;
    return osSendMesg(__osPiCommandQueue, (OSMesg)mb, OS_MESG_BLOCK);
}
