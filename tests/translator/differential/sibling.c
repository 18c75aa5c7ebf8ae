/* Sibling calls through a table of function pointers: at -O2 and -Os the compiler ends `apply` with a
 * load from the table and a jump through the loaded address, a tail call and no switch. */
#include "rt.h"

typedef int (*binary_op)(int, int);
__attribute__((noinline)) static int scaled_sum(int a, int b) {
    return a + 3 * b;
}
__attribute__((noinline)) static int larger(int a, int b) {
    return a > b ? a : b;
}
__attribute__((noinline)) static int masked(int a, int b) {
    return (a & 0x0FFF0FFF) | (b << 12);
}
__attribute__((noinline)) static int rotated(int a, int b) {
    const unsigned n = (unsigned)b & 31;
    return (int)(((unsigned)a >> n) | ((unsigned)a << ((32 - n) & 31)));
}
static binary_op const ops[] = {scaled_sum, larger, masked, rotated};

__attribute__((noinline)) static int apply(unsigned which, int a, int b) {
    return ops[which & 3](a, b);
}

/* A second table right after a switch's own table in the same function: the switch keeps its cases. */
static binary_op const more[] = {rotated, masked, larger, scaled_sum};
__attribute__((noinline)) static int pick(unsigned which, int a, int b) {
    switch (which) {
    case 0: return a + 1;
    case 1: return b - 7;
    case 2: return a ^ b;
    case 3: return a * 3;
    case 4: return b << 2;
    case 5: return a - b;
    default: return more[which & 3](a, b);
    }
}

int main(void) {
    int acc = 1;
    for (int i = 0; i < 32; ++i) acc = apply((unsigned)i, acc, i + 1);
    report32("apply", (unsigned)acc);
    for (int i = 0; i < 12; ++i) acc = pick((unsigned)i, acc, i + 3);
    report32("pick", (unsigned)acc);
    return 0;
}
