/* Float to integer where C has no defined result: NaN, infinities and values outside the target's range
 * give the largest positive integer of the target width (0x7FFFFFFF or 0x7FFFFFFFFFFFFFFF). `x` is already
 * rounded to an integral value where the instruction rounds; the conversion then only truncates. Translated
 * C code and live-generated code both convert through these, so the two agree on every input. */
#ifndef VEXIL_FLOAT_TO_INT_H
#define VEXIL_FLOAT_TO_INT_H

#include <stdint.h>

static inline int32_t vexil_to_s32(double x) {
    if (!(x > -2147483649.0 && x < 2147483648.0)) return INT32_MAX;
    return (int32_t)x;
}

static inline int64_t vexil_to_s64(double x) {
    if (!(x >= -9223372036854775808.0 && x < 9223372036854775808.0)) return INT64_MAX;
    return (int64_t)x;
}

#endif /* VEXIL_FLOAT_TO_INT_H */
