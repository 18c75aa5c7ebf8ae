/* Switch statements of several shapes for the jump-table oracle test: small and large dense cases, holes,
 * two switches in one function, a switch in a loop and a switch whose index is a character. */
#include "rt.h"

/* Sends integers and characters through switches of different shapes and combines the answers into
   a single printed value. main drives the first three functions over one range of integers, then
   adds a run of operation codes and a scored string. The inputs also fall outside the listed
   cases, so default paths count towards the result too. */
static volatile int sink;

__attribute__((noinline)) int small(int v) {
    switch (v) {
    case 0:
        return 3;
    case 1:
        return 9;
    case 2:
        return 27;
    case 3:
        return 81;
    case 4:
        return 243;
    default:
        return 0;
    }
}

/* Values between the listed cases, namely 11, 14, 16, 19 and 20, must reach the default just like
   those outside 10 to 21. */
__attribute__((noinline)) int holes(int v) {
    switch (v) {
    case 10:
        return 1;
    case 12:
        return 4;
    case 13:
        return 9;
    case 15:
        return 16;
    case 17:
        return 25;
    case 18:
        return 36;
    case 21:
        return 49;
    default:
        return -1;
    }
}

__attribute__((noinline)) int twice(int a, int b) {
    /* There is no default below, so r stays 0 when a is negative or above 5. */
    int r = 0;
    switch (a) {
    case 0:
        r = b + 1;
        break;
    case 1:
        r = b * 5;
        break;
    case 2:
        r = b - 7;
        break;
    case 3:
        r = b << 2;
        break;
    case 4:
        r = b ^ 0x55;
        break;
    case 5:
        r = b | 8;
        break;
    }
    /* The volatile store must happen between the two switches, so r has to be complete here. */
    sink = r;
    /* The mask gives 0 to 7 even for negative b, and 6 and 7 take the default. With a = 3 and b =
       10, r is 40 and the result is 21. */
    switch (b & 7) {
    case 0:
        return r + 11;
    case 1:
        return r * 3;
    case 2:
        return r - 19;
    case 3:
        return r >> 1;
    case 4:
        return r & 0xFF;
    case 5:
        return ~r;
    default:
        return r;
    }
}

/* The accumulator carries over between passes, so the order of the codes matters: 0, 1, 2 take it
   to 1, 3 and -2. Codes without a case are added as they are. */
__attribute__((noinline)) int looped(const int* ops, int count) {
    int acc = 0;
    for (int i = 0; i < count; ++i) {
        switch (ops[i]) {
        case 0:
            acc += 1;
            break;
        case 1:
            acc *= 3;
            break;
        case 2:
            acc -= 5;
            break;
        case 3:
            acc ^= 0x1234;
            break;
        case 4:
            acc = acc << 1;
            break;
        case 5:
            acc = acc >> 2;
            break;
        case 6:
            acc = -acc;
            break;
        default:
            acc += ops[i];
        }
    }
    return acc;
}

/* Stops at the terminating zero, so an empty string scores 0. Characters outside a to h cost one
   point; the string in main scores 32. */
__attribute__((noinline)) int letters(const char* s) {
    int score = 0;
    for (; *s; ++s) {
        switch (*s) {
        case 'a':
            score += 1;
            break;
        case 'b':
            score += 3;
            break;
        case 'c':
            score += 3;
            break;
        case 'd':
            score += 2;
            break;
        case 'e':
            score += 1;
            break;
        case 'f':
            score += 4;
            break;
        case 'g':
            score += 2;
            break;
        case 'h':
            score += 4;
            break;
        default:
            score -= 1;
        }
    }
    return score;
}

int main(void) {
    static const int ops[] = {0, 1, 2, 3, 4, 5, 6, 7, 1, 1, 0, 3};
    int total = 0;
    /* The remainder takes the sign of i, so the first argument of twice runs from -2 to 6 and
       misses its cases at both ends. */
    for (int i = -2; i < 25; ++i) total = total * 7 + small(i) + holes(i) + twice(i % 7, i);
    total += looped(ops, 12) + letters("deadbeefcafe-hgfx");
    report32("switches", (unsigned)total);
    return 0;
}
