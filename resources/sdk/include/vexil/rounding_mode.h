/* The rounding-mode field of the guest's float control register (bits 0-1: 0 to nearest, 1 toward zero,
 * 2 upward, 3 downward) and the host's floating-point environment, which holds the mode for the thread
 * that runs the guest code. Other bits of the control register are neither kept nor produced. */
#ifndef VEXIL_ROUNDING_MODE_H
#define VEXIL_ROUNDING_MODE_H

#include <fenv.h>
#include <stdint.h>

/* The guest's field for the host's current mode; a mode the guest cannot name reads as 0. */
static inline uint32_t vexil_get_rounding_mode(void) {
    switch (fegetround()) {
    case FE_TOWARDZERO:
        return 1;
    case FE_UPWARD:
        return 2;
    case FE_DOWNWARD:
        return 3;
    default:
        return 0;
    }
}

/* Sets the host's mode from the low two bits of `value`. */
static inline void vexil_set_rounding_mode(uint32_t value) {
    static const int modes[4] = {FE_TONEAREST, FE_TOWARDZERO, FE_UPWARD, FE_DOWNWARD};
    fesetround(modes[value & 3u]);
}

#endif /* VEXIL_ROUNDING_MODE_H */
