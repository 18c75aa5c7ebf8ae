/* The link between osPiStartDma and the game's PI thread. */
#ifndef ZANTH_DEMO_PI_MANAGER_H
#define ZANTH_DEMO_PI_MANAGER_H

#include "ultra.h"

#define OS_MESG_TYPE_DMAREAD 11
#define OS_MESG_TYPE_DMAWRITE 12

/* The PI thread's command queue; null until the thread is set up. */
extern OSMesgQueue* __osPiCommandQueue;

#endif
