/*
 * Builds a mod's name for messages, choosing by whether it has a package path.
 */
#include "mods/mod_label.h"

namespace vexil::mods {

std::string mod_label(const ModManifest& manifest) {
    if (manifest.mod_path.empty()) return manifest.mod_id + " held in memory";
    return manifest.mod_id + " from " + manifest.mod_path.string();
}

} // namespace vexil::mods
