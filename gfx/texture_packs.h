// The texture packs named on the command line, loaded into the renderer's texture cache when the
// renderer starts.
#pragma once

#include <filesystem>
#include <vector>

namespace Lumara {
class TextureCache;
}

namespace zanth::gfx {

// Loads the packs in order (a later pack wins where two replace the same texture); a line on standard
// output says what was loaded, one on standard error why nothing was. False when nothing was loaded.
bool load_texture_packs(Lumara::TextureCache& cache, const std::vector<std::filesystem::path>& packs);

} // namespace zanth::gfx
