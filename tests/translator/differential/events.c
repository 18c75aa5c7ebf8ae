/* Calls that the live test driver turns into an event, and a function it hooks. Under qemu and through the
 * C path announce prints its own line; through the live path the driver's event handler prints the same
 * line in its place, and the driver's hook runs on every entry of scaled. */
#include "rt.h"

__attribute__((noipa)) void announce(unsigned code) {
    report32("announce", code);
}

__attribute__((noipa)) unsigned scaled(unsigned value) {
    return value * 3 + 1;
}

int main(void) {
    for (unsigned i = 0; i < 4; ++i) {
        announce(i * 7);
        report32("scaled", scaled(i));
    }
    return 0;
}
