/* Signed 64-bit remainder for the compiler. The console library has no routine of
 * its own for it, so it is built from the division routine: a - (a / b) * b. */
#include "ultra.h"

s64 __ll_div(s64 a, s64 b);
s64 __ll_mul(s64 a, s64 b);
s64 __moddi3(s64 a, s64 b);

s64 __moddi3(s64 a, s64 b) {
    return a - __ll_mul(__ll_div(a, b), b);
}
