#include "mods/mod_label.h"

#include "platform/utf8.h"

namespace vexil::mods {

std::string mod_label(const ModManifest& manifest) {
    const std::string id = zanth::platform::escaped_text(manifest.mod_id);
    if (manifest.mod_path.empty()) return id + " held in memory";
    return id + " from " + zanth::platform::escaped_path(manifest.mod_path);
}

} // namespace vexil::mods
