#include "input/ports.h"

namespace zanth::input {

std::string ctl_ports(std::string_view) {
    return "err ports: port requests are not built yet";
}

} // namespace zanth::input
