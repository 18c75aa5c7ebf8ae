/* A routine for mods to hook: the game calls it once per frame, at the frame's end, and it counts
 * the frame in the results. It lies alone at a fixed address, so mods name it in every edition. */
#include "game.h"

FIXED(Mod_Frame) void Mod_Frame(u32 frame) {
    demo_results()->frames = frame + 1;
}
