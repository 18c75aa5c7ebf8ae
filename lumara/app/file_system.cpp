/*
 * Resolves paths one by one with makeCanonical and exists; found is sized up front, so entry i
 * answers path i.
 */
#include "lumara/app/file_system.h"

namespace Lumara {

std::vector<std::string> FileSystem::findFiles(const std::vector<std::string>& paths) {
    std::vector<std::string> found(paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
        std::string canonical = makeCanonical(paths[i]);
        if (!canonical.empty() && exists(canonical)) found[i] = std::move(canonical);
    }
    return found;
}

} // namespace Lumara
