/*
 * Reports the hardware thread count, turning the standard library's 0 for "unknown" into 1.
 */
#include "platform/platform.h"

#include <thread>

namespace zanth::platform {

unsigned hardware_threads() {
    unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : n;
}

} // namespace zanth::platform
