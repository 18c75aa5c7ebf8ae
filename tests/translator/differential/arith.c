/* 32-bit integer arithmetic: multiply, divide, remainder, shifts, compares, byte and halfword access. */
#include "rt.h"

/* Folds the results of integer operations on every pair of inputs into one hash, then sums bytes
   and halfwords read back as signed and as unsigned, and reports three values. The inputs are
   volatile so that the compiler cannot work the results out in advance. */
static volatile int inputs[] = {0, 1, -1, 7, -7, 12345, -98765, 0x7FFFFFFF, (int)0x80000000, 0x55AA55AA};
static signed char bytes[16];
static short halves[8];

int main(void) {
    unsigned hash = 2166136261u;
    const int n = sizeof inputs / sizeof inputs[0];
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const int a = inputs[i], b = inputs[j];
            hash = (hash ^ (unsigned)(a * b)) * 16777619u;
            /* C leaves both a zero divisor and the lowest int divided by -1 undefined; unsigned
               division below needs only the zero check. */
            if (b != 0 && !(a == (int)0x80000000 && b == -1)) {
                hash = (hash ^ (unsigned)(a / b)) * 16777619u;
                hash = (hash ^ (unsigned)(a % b)) * 16777619u;
            }
            if (b != 0) hash = (hash ^ ((unsigned)a / (unsigned)b) ^ ((unsigned)a % (unsigned)b)) * 16777619u;
            hash =
                (hash ^ (unsigned)(a >> (b & 31)) ^ ((unsigned)a >> (b & 31)) ^ ((unsigned)a << (b & 31))) *
                16777619u;
            hash = (hash ^ (unsigned)(a < b) ^ ((unsigned)((unsigned)a < (unsigned)b) << 1)) * 16777619u;
            /* Widening before the multiplication keeps the upper word. For -1 times -1 it is 0
               here and 0xFFFFFFFE in the unsigned form below. */
            hash = (hash ^ (unsigned)(((long long)a * b) >> 32)) * 16777619u;
            hash = (hash ^ (unsigned)(((unsigned long long)(unsigned)a * (unsigned)b) >> 32)) * 16777619u;
        }
    }
    report32("hash", hash);
    for (int i = 0; i < 16; ++i) bytes[i] = (signed char)(inputs[i % n] * 37 + i);
    for (int i = 0; i < 8; ++i) halves[i] = (short)(inputs[i % n] * 1001 - i);
    int sum = 0;
    unsigned usum = 0;
    /* The same bytes are read both ways: a stored -1 adds -1 to sum and 255 to usum. */
    for (int i = 0; i < 16; ++i) {
        sum += bytes[i];
        usum += (unsigned char)bytes[i];
    }
    for (int i = 0; i < 8; ++i) {
        sum += halves[i] * 3;
        usum += (unsigned short)halves[i];
    }
    report32("bytes_signed", (unsigned)sum);
    report32("bytes_unsigned", usum);
    return 0;
}
