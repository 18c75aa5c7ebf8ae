#include "gfx/dd_console.h"

namespace zanth::drawdist {

bool handle_command(const std::string&, std::istream&) {
    return false;
}

} // namespace zanth::drawdist
