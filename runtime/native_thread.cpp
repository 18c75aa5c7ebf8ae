/*
 * Names the calling host thread through the platform layer, and rejects priority levels above 4
 * without setting any priority.
 */
#include "runtime/native_thread.h"

#include "platform/thread_name.h"

#include <stdexcept>

namespace drovik::threads {

void set_native_name(std::string_view name) {
    zanth::platform::set_current_thread_name(name);
}

void set_native_priority(int level) {
    if (level > 4) {
        throw std::invalid_argument("Invalid thread priority!");
    }
}

} // namespace drovik::threads
