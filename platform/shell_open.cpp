#include "platform/shell_open.h"

#include "platform/process.h"

namespace zanth::platform {

bool shell_open(const std::filesystem::path& path) {
    // "--" is not understood by xdg-open; a path that begins with "-" is made explicit instead.
    std::filesystem::path target = path;
    if (!target.empty() && target.native().front() == '-') target = std::filesystem::path(".") / target;
    return start_detached({"xdg-open", target.native()});
}

} // namespace zanth::platform
