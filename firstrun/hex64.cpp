// Digest text form.
#include "firstrun/hex64.h"

#include <cinttypes>
#include <cstdio>

namespace zanth::firstrun {

std::string hex64(uint64_t value) {
    // Sixteen digits and the terminating null: 255 gives 00000000000000ff.
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, value);
    return text;
}

} // namespace zanth::firstrun
