#include "gfx/hfr_console.h"

namespace zanth::hfr {

bool handle_command(const std::string&, std::istream&) {
    return false;
}

} // namespace zanth::hfr
