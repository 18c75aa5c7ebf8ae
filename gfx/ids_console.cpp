#include "gfx/ids_console.h"

namespace zanth::ids {

bool handle_command(const std::string&, std::istream&) {
    return false;
}

} // namespace zanth::ids
