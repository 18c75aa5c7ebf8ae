#include "diag/dl_canary.h"

namespace zanth::dlcanary {

bool enabled() {
    return false;
}

void snapshot(std::uint8_t*, std::uint32_t) {}

void check(std::uint8_t*, std::uint64_t) {}

} // namespace zanth::dlcanary
