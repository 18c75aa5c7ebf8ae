/* Dense switch statements that the compiler turns into jump tables, with values outside the cases. */
#include "rt.h"

/* Runs a lookup switch and a small state machine side by side and prints one accumulated value for
   each. Pseudo-random input grown from this seed drives the machine, and each new state feeds the
   next step. The seed is volatile, so the sequence is not known at compile time. */
static volatile int seed = 12345;

/* The gap at 8 returns -1, as do negative values and those above 9. */
__attribute__((noinline)) static int classify(int value) {
    switch (value) {
    case 0:
        return 11;
    case 1:
        return 23;
    case 2:
        return 37;
    case 3:
        return 41;
    case 4:
        return 53;
    case 5:
        return 67;
    case 6:
        return 71;
    case 7:
        return 89;
    case 9:
        return 97;
    default:
        return -1;
    }
}

__attribute__((noinline)) static unsigned step(unsigned state, int input) {
    switch (state) {
    case 0:
        return input & 1 ? 3 : 1;
    case 1:
        state += (unsigned)input;
        break;
    case 2:
        state ^= (unsigned)input * 7;
        break;
    case 3:
        return 5;
    case 4:
        state = state * 3 + 1;
        break;
    case 5:
        return (unsigned)input % 6;
    case 6:
        state -= 2;
        break;
    default:
        return 0;
    }
    /* Only states 1, 2, 4 and 6 get here. State 4 becomes 13, masks to 5 and returns 0; state 6
       always returns 3. */
    switch (state & 7) {
    case 0:
        return 2;
    case 1:
        return 4;
    case 2:
        return 6;
    case 3:
        return 1;
    case 4:
        return 3;
    case 5:
        return 0;
    case 6:
        return 5;
    default:
        return 7;
    }
}

int main(void) {
    int sum = 0;
    unsigned state = 0, trace = 0;
    int x = seed;
    for (int i = -3; i < 40; ++i) {
        sum = sum * 3 + classify(i % 13);
        x = x * 1103515245 + 12345;
        state = step(state, (x >> 16) & 255);
        /* States stay within 0 to 7, so each fills one octal digit; older ones drop off the top. */
        trace = trace * 8 + state;
    }
    report32("classify", (unsigned)sum);
    report32("machine", trace);
    return 0;
}
