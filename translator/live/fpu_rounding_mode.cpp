/*
 * Passes the guest's rounding-mode reads and writes to the host functions, values unchanged.
 */
#include "translator/live/fpu_rounding_mode.h"

#include "vexil/rounding_mode.h"

namespace N64Vexil {

uint32_t get_fpu_rounding_mode() {
    return vexil_get_rounding_mode();
}

void set_fpu_rounding_mode(uint32_t value) {
    vexil_set_rounding_mode(value);
}

} // namespace N64Vexil
