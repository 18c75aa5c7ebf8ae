#include "platform/thread_name.h"

#include <pthread.h>

namespace zanth::platform {

namespace {

// The longest head of the name that fits and does not end inside a UTF-8 character.
std::string_view fitting_head(std::string_view name) {
    if (name.size() <= max_thread_name_bytes) return name;
    std::size_t end = max_thread_name_bytes;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    return name.substr(0, end);
}

} // namespace

bool set_current_thread_name(std::string_view name) {
    const std::string cut(fitting_head(name));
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
