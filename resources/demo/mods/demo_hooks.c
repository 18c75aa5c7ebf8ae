/* The fixture mod "demo_hooks", compiled for the console's CPU and translated when it loads: an entry
 * hook on the game's Mod_Frame counts the frames it saw in the results and in a block it keeps from
 * the mod heap, and hands the block to its event "frame_seen"; a replacement of Mod_Probe answers the
 * mod's option "probe_value". The game leaves the results' mod words to mods. */
#include "demo/results.h"

typedef unsigned int u32;

u32 vexil_get_config_u32(const char* option);
void* vexil_alloc(u32 size);
void frame_seen(u32* block);

static u32* block;

void on_frame(void) {
    if (block == 0) {
        block = vexil_alloc(16);
        if (block == 0) return;
        block[0] = 0;
    }
    DemoResults* results = (DemoResults*)DEMO_RESULTS_ADDR;
    results->mod_hook_calls += 1;
    block[0] += 1;
    frame_seen(block);
}

u32 probe_replacement(void) {
    return vexil_get_config_u32("probe_value");
}
