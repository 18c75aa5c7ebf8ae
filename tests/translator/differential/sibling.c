/* Sibling calls through a table of function pointers: at -O2 and -Os the compiler ends `apply` with a
 * load from the table and a jump through the loaded address, a tail call and no switch. */
#include "rt.h"

typedef int (*binary_op)(int, int);
__attribute__((noinline)) static int add(int a, int b) {
    return a + b;
}
__attribute__((noinline)) static int sub(int a, int b) {
    return a - b;
}
__attribute__((noinline)) static int mul(int a, int b) {
    return a * b;
}
__attribute__((noinline)) static int mix(int a, int b) {
    return (a << 3) ^ (b >> 1);
}
static binary_op const ops[] = {add, sub, mul, mix};

__attribute__((noinline)) static int apply(unsigned which, int a, int b) {
    return ops[which & 3](a, b);
}

/* A second table right after a switch's own table in the same function: the switch keeps its cases. */
static binary_op const more[] = {mix, mul, sub, add};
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
