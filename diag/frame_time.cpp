#include "diag/frame_time.h"

namespace zanth::ftime {

bool handle_command(const std::string&, std::istream&) {
    return false;
}

} // namespace zanth::ftime
