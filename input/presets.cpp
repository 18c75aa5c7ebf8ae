#include "input/presets.h"

namespace zanth::input {

std::string apply_preset(std::string_view) {
    return "err preset: applying presets is not built yet";
}

std::string ctl_bind(std::string_view) {
    return "err bind: binding from the console is not built yet";
}

} // namespace zanth::input
