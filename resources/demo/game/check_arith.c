/* 64-bit arithmetic: the compiler turns these into calls of the 64-bit helpers,
 * which the host serves. Inputs are volatile so that nothing is folded away. */
#include "game.h"

static volatile s64 s_a = -7;
static volatile s64 s_b = 2;
static volatile s64 s_big = 0x100000001LL;
static volatile u64 u_max = 0xFFFFFFFFFFFFFFFFULL;
static volatile u64 u_num = 0x123456789ABCDEF0ULL;
static volatile u64 u_den = 0x10001ULL;

void check_arith64(void) {
    u32 fail = 0;
    if (s_a / s_b != -3) fail |= 1u << 0;
    if (s_a % s_b != -1) fail |= 1u << 1;
    if (s_big * s_big != 0x0000000200000001LL) fail |= 1u << 2;
    if (u_max / 3u != 0x5555555555555555ULL) fail |= 1u << 3;
    if (u_max % 10u != 5u) fail |= 1u << 4;
    u64 q = u_num / u_den;
    u64 r = u_num % u_den;
    if (r >= u_den || q * u_den + r != u_num) fail |= 1u << 5;
    if ((u_num << 36) != 0xABCDEF0000000000ULL || (u_num >> 40) != 0x123456ULL) fail |= 1u << 6;
    demo_check(DEMO_CHECK_ARITH64, fail == 0, fail);
}
