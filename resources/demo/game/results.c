/* The results area: what each check saw, for the host to read. */
#include "game.h"

DemoResults* demo_results(void) {
    return (DemoResults*)DEMO_RESULTS_ADDR;
}

void demo_results_reset(void) {
    DemoResults* r = demo_results();
    memset(r, 0, sizeof *r);
    r->version = DEMO_RESULTS_VERSION;
    r->magic = DEMO_RESULTS_MAGIC;
}

u32 demo_time_ms(void) {
    /* The count runs at 46.875 MHz; one more millisecond keeps 0 meaning "none". */
    return (u32)(osGetTime() / 46875u) + 1u;
}

void demo_check(u32 index, u32 pass, u32 detail) {
    if (index >= DEMO_CHECK_COUNT) return;
    demo_results()->checks[index] = pass ? DEMO_CHECK_PASS : DEMO_CHECK_FAIL(detail);
}
