// What a call tile samples, named at the end of a frame: its replacement hash, the hash of the whole
// TMEM for a tile that can sample past what TMEM holds, or its own TMEM hash. The texture manager
// hands new hashes to the texture cache; the answer becomes the tile's texture.
#pragma once

#include "lumara/frame/draw_call_tile.h"
#include "lumara/textures/texture_manager.h"

#include <cstdint>

namespace Lumara {

// For a valid tile that samples TMEM (not a tile copy); returns its texture hash.
uint64_t requestTileTexture(TextureManager& manager, const TextureSource& source, TextureUploadQueue& cache,
                            uint64_t creationFrame, const DrawCallTile& callTile);

} // namespace Lumara
