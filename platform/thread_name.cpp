#include "platform/thread_name.h"

#include <pthread.h>

namespace zanth::platform {

bool set_current_thread_name(std::string_view name) {
    const std::string cut(name.substr(0, max_thread_name_bytes));
    return pthread_setname_np(pthread_self(), cut.c_str()) == 0;
}

std::string current_thread_name() {
    char buffer[max_thread_name_bytes + 1] = {};
    if (pthread_getname_np(pthread_self(), buffer, sizeof buffer) != 0) {
        return {};
    }
    return buffer;
}

} // namespace zanth::platform
