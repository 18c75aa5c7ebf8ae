/*
 * Passes the path to the platform layer and returns its answer unchanged.
 */
#include "firstrun/shell_open.h"

#include "platform/shell_open.h"

namespace zanth::firstrun {

bool shell_open(const std::filesystem::path& path) {
    return platform::shell_open(path);
}

} // namespace zanth::firstrun
