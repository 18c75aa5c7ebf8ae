/* The fixture mod "demo_listener", compiled for the console's CPU and translated when it loads: it
 * depends on "demo_hooks" and counts its event "frame_seen" in the results. It writes its option
 * "listener_value" to the results only while the block the event hands over counts as many frames as
 * the hook did, so that a run shows the block was kept from frame to frame. */
#include "demo/results.h"

typedef unsigned int u32;

u32 vexil_get_config_u32(const char* option);

void on_frame_seen(const u32* block) {
    DemoResults* results = (DemoResults*)DEMO_RESULTS_ADDR;
    results->mod_event_calls += 1;
    results->mod_value = block[0] == results->mod_hook_calls ? vexil_get_config_u32("listener_value") : 0;
}
