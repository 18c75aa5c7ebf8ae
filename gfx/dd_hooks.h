// Installs the draw-distance game hooks into the runtime's host table entries at start-up.
#pragma once

namespace zanth::drawdist {

void install_hooks();

} // namespace zanth::drawdist
