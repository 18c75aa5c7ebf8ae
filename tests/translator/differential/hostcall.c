/* A function the recipe hands to the host: ll_mul is translated as a call of the host table's 64-bit
 * multiply entry, which must give what the MIPS code computes under qemu. */
#include "rt.h"

__attribute__((noipa)) long long ll_mul(long long a, long long b) {
    return a * b;
}

static volatile long long values[] = {0, 1, -1, 3, 0x100000001LL, -0x123456789ALL, 0x7FFFFFFFFFFFFFFFLL};

int main(void) {
    unsigned long long hash = 0;
    const int n = sizeof values / sizeof values[0];
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) hash = hash * 31 + (unsigned long long)ll_mul(values[i], values[j]);
    report64("products", hash);
    return 0;
}
