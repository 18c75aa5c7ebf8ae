/* 64-bit integer arithmetic in 64-bit registers (built for the n32 ABI): multiply, divide, shifts,
 * compares, conversion to double and unaligned doubleword access. */
#include "rt.h"

/* Folds 64-bit arithmetic on every ordered pair of these inputs into one hash, then writes and
   rereads a packed array for a second result line. The inputs are volatile, so the compiler cannot
   work out the results in advance. Each fold xors a result in and multiplies, which makes the hash
   depend on the order of the operations. */
static volatile long long inputs[] = {0,
                                      1,
                                      -1,
                                      3,
                                      -3,
                                      0x123456789ABCDEFLL,
                                      -0x7EDCBA9876543210LL,
                                      0x7FFFFFFFFFFFFFFFLL,
                                      (long long)0x8000000000000000ULL,
                                      0xFFFFFFFFLL};

/* Without padding a record takes 13 bytes, so the value fields begin at bytes 1, 14, 27 and 40 of
   the array and need unaligned access. */
struct __attribute__((packed)) record {
    char tag;
    long long value;
    int small;
};
static struct record records[4];

int main(void) {
    unsigned long long hash = 1469598103934665603ULL;
    const int n = sizeof inputs / sizeof inputs[0];
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const long long a = inputs[i], b = inputs[j];
            hash = (hash ^ (unsigned long long)(a * b)) * 1099511628211ULL;
            /* Signed division has two undefined cases: a zero divisor, and the most negative value
               by -1, whose quotient would be 2 to the 63. Unsigned division below needs only the
               zero test. */
            if (b != 0 && !(a == (long long)0x8000000000000000ULL && b == -1)) {
                hash = (hash ^ (unsigned long long)(a / b) ^ (unsigned long long)(a % b)) * 1099511628211ULL;
            }
            if (b != 0)
                hash = (hash ^ ((unsigned long long)a / (unsigned long long)b) ^
                        ((unsigned long long)a % (unsigned long long)b)) *
                       1099511628211ULL;
            /* The mask keeps the count in 0 to 63, as C requires; -1 becomes 63 and -3 becomes 61.
               The signed and unsigned right shifts differ when a is negative. */
            hash = (hash ^ (unsigned long long)(a >> (b & 63)) ^ ((unsigned long long)a >> (b & 63)) ^
                    ((unsigned long long)a << (b & 63))) *
                   1099511628211ULL;
            /* The signed result goes to bit 0 and the unsigned one to bit 1: -1 against 1 sets
               only bit 0, and 1 against -1 only bit 1. */
            hash = (hash ^ (unsigned long long)(a < b) ^
                    ((unsigned long long)((unsigned long long)a < (unsigned long long)b) << 1)) *
                   1099511628211ULL;
        }
        /* long long to double is cvt.d.l; the instruction tables have no truncation back to 64 bits. */
        const double d = (double)inputs[i] / 3.0;
        union {
            double d;
            unsigned long long u;
        } bits = {d};
        hash = (hash ^ bits.u) * 1099511628211ULL;
    }
    report64("hash", hash);
    for (int i = 0; i < 4; ++i) {
        records[i].tag = (char)i;
        records[i].value = inputs[i + 5] ^ (long long)i;
        /* The cast keeps the low 32 bits, so the last record gets 0x89ABCDEF, a negative int. */
        records[i].small = (int)inputs[i + 2];
    }
    long long total = 0;
    for (int i = 0; i < 4; ++i) total = total * 31 + records[i].value + records[i].small + records[i].tag;
    report64("packed", (unsigned long long)total);
    return 0;
}
