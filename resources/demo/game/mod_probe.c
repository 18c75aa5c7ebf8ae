/* A routine for mods to replace: the game reaches it every frame through a pointer, so each call
 * runs whatever code stands at its fixed address, and keeps its answer in the results. */
#include "game.h"

FIXED(Mod_Probe) u32 Mod_Probe(void) {
    return 0;
}

void mod_probe_frame(void) {
    /* Read back from memory, so that the call goes through the pointer and is never inlined. */
    u32 (*volatile routine)(void) = Mod_Probe;
    demo_results()->mod_probe = routine();
}
