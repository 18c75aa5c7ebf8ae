/* A routine the recipe puts behind an entry hook: its wrapper asks the host's hook first and runs the
 * routine's own body on 0. The harness's hook answers 0 for every other call and does the others
 * itself, by calling the routine through get_function, which leads back to the wrapper and so to the
 * hook again, under its re-entry guard. Either way the result is what the MIPS code computes under
 * qemu. */
#include "rt.h"

__attribute__((noipa)) int scaled_far(int base, int factor, int limit) {
    const int far = base * factor;
    return far > limit ? limit : far;
}

static volatile int bases[] = {0, 1, 3000, 20000, -7};
static volatile int factors[] = {1, 2, 64};

int main(void) {
    unsigned long long hash = 0;
    for (int b = 0; b < 5; ++b)
        for (int f = 0; f < 3; ++f) hash = hash * 31 + (unsigned)scaled_far(bases[b], factors[f], 18000);
    report64("far planes", hash);
    return 0;
}
