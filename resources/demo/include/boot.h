/* The boot segment's routines. */
#ifndef ZANTH_DEMO_BOOT_H
#define ZANTH_DEMO_BOOT_H

#include "erz.h"
#include "ultra.h"

/* Declares the boot's copy and unpack routines; unpacking takes no destination size, so dst must
   have room. */
void Boot_Main(void);
void Boot_PioCopy(u32 rom, void* dst, u32 len);
void Erz_Unpack(const u8* src, u8* dst);
void Erz_UnpackMethod1(const u8* src, u8* dst);
void Erz_UnpackMethod2(const u8* src, u8* dst);
void GameEntry(void);

#endif
