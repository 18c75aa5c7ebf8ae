/*
 * Refuses a path by its first characters, then by a NUL, then segment by segment.
 */
#include "lumara/app/relative_path.h"

#include <algorithm>

namespace Lumara {

bool staysInsideFolder(std::string_view path) {
    if (path.empty() || path.front() == '/' || (path.size() >= 2 && path[1] == ':')) {
        return false;
    }
    if (path.find('\0') != std::string_view::npos) {
        return false;
    }
    for (std::size_t start = 0; start <= path.size();) {
        // The last segment has no slash after it, so npos becomes the path's length. Whole
        // segments are compared: "a/.." fails, "a..b" passes.
        const std::size_t slash = std::min(path.find('/', start), path.size());
        if (path.substr(start, slash - start) == "..") {
            return false;
        }
        start = slash + 1;
    }
    return true;
}

} // namespace Lumara
