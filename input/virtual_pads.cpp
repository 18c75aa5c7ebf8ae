#include "input/virtual_pads.h"

namespace zanth::input {

void ctl_vpad(std::string& reply, std::string_view, int slot) {
    reply = std::string("err ") + (slot == 1 ? "vpad2" : "vpad") + ": virtual pads are not built yet";
}

void ctl_key(std::string& reply, std::string_view) {
    reply = "err key: key taps are not built yet";
}

} // namespace zanth::input
