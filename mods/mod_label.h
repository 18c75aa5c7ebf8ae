// How a message names one mod so that the player can find its package: its id and its package file.
#pragma once

#include "mods/mod_manifest.h"

#include <string>

namespace vexil::mods {

// "ID from PATH", or "ID held in memory" for a mod handed over as bytes. The text is raw: whoever
// prints it escapes it once as outside text.
std::string mod_label(const ModManifest& manifest);

} // namespace vexil::mods
