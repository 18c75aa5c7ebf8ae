/*
 * Picks the hash that names a call tile's texture by trying three sources in order: a texture the
 * tile already carries, then all of TMEM if it can exceed it, then the tile's own bytes.
 */
#include "lumara/dl/tile_textures.h"

namespace Lumara {

uint64_t requestTileTexture(TextureManager& manager, const TextureSource& source, TextureUploadQueue& cache,
                            uint64_t creationFrame, const DrawCallTile& callTile) {
    if (callTile.texture != 0) {
        manager.useReplacementHash(cache, creationFrame, callTile.sampledWidth, callTile.sampledHeight,
                                   callTile.texture);
        return callTile.texture;
    }
    if (callTile.exceedsTMEM) {
        // Offset 0 with the full size covers all of TMEM.
        return manager.uploadTMEMBytes(source, callTile.tile, cache, creationFrame, 0, TextureSource::tmemSize,
                                       callTile.sampledWidth, callTile.sampledHeight, callTile.tlut);
    }
    return manager.uploadTile(source, callTile.tile, cache, creationFrame, callTile.sampledWidth,
                              callTile.sampledHeight, callTile.tlut);
}

} // namespace Lumara
