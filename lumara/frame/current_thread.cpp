#include "lumara/frame/current_thread.h"

#include "platform/sleep.h"
#include "platform/thread_name.h"
#include "platform/thread_priority.h"

#include <array>

namespace Lumara {

void setCurrentThreadName(std::string_view name) {
    zanth::platform::set_current_thread_name(name);
}

void setCurrentThreadPriority(int level) {
    // A negative level reads as a large unsigned one, so it falls to the normal priority.
    zanth::platform::set_current_thread_priority(threadPriorityValue(static_cast<uint32_t>(level)));
}

int threadPriorityValue(uint32_t level) {
    constexpr std::array<int, 6> values = {zanth::platform::thread_priority_idle, -2, -1, 0, 1, 2};
    return level < values.size() ? values[level] : 0;
}

void sleepMilliseconds(uint32_t milliseconds) {
    zanth::platform::sleep_milliseconds(milliseconds);
}

} // namespace Lumara
