#include "diag/latency.h"

namespace zanth::latency {

bool handle_command(const std::string&, std::istream&) {
    return false;
}

void on_input_poll(std::uint16_t&) {}

void set_application(Lumara::Application*) {}

bool on_present_capture(const std::uint8_t*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint64_t) {
    return false;
}

} // namespace zanth::latency
