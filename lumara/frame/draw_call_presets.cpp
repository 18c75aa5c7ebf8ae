/*
 * Builds a lookup key from a draw call's state and texture hashes, and runs the preset match over
 * the workload. The pass walks pairs, projections and draw calls in order, resets each material,
 * looks up the key and passes the matches on with a placement for their lights. Lights gather in
 * one list shared by the whole workload, so earlier draw calls get first claim on its capacity.
 */
#include "lumara/frame/draw_call_presets.h"

#include "lumara/presets/preset_application.h"

#include <algorithm>

namespace Lumara {

DrawCallKey drawCallKey(const DrawCall& drawCall, const std::vector<DrawCallTile>& tiles) {
    DrawCallKey key;
    key.combineL = drawCall.combineL;
    key.combineH = drawCall.combineH;
    key.otherModeL = drawCall.otherModeL;
    key.otherModeH = drawCall.otherModeH;
    key.geometryMode = drawCall.geometryMode;
    // A draw call with more tiles than the key has slots is matched on the leading ones.
    const size_t count = std::min<size_t>(drawCall.tileCount, key.tmemHashes.size());
    for (size_t i = 0; i < count; ++i) {
        const size_t index = size_t(drawCall.tileIndex) + i;
        if (index >= tiles.size()) break;
        const DrawCallTile& tile = tiles[index];
        // A skipped tile still keeps its slot, so with tiles A, copy, B the hashes are A, 0, B and
        // B stays at position 2.
        if (tile.texture != 0 && tile.fromTileCopy == 0) key.tmemHashes[i] = tile.texture;
    }
    return key;
}

namespace {

PresetLightPlacement placementOf(const DrawCall& drawCall, const Workload& workload) {
    PresetLightPlacement placement;
    // An index outside the array leaves the translation at the placement's default.
    if (drawCall.maxWorldTransformIndex < workload.worldTransforms.size()) {
        const Matrix4& transform = workload.worldTransforms[drawCall.maxWorldTransformIndex];
        std::copy_n(transform.m + 12, 3, placement.translation);
    }
    std::copy_n(drawCall.primColor, 4, placement.primColor);
    std::copy_n(drawCall.envColor, 4, placement.envColor);
    return placement;
}

} // namespace

size_t applyDrawCallPresets(Workload& workload, PresetLibraries& libraries, float rspLightDiffuseMix) {
    size_t dropped = 0;
    const uint32_t pairCount =
        std::min<uint32_t>(workload.pairCount, uint32_t(workload.framebufferPairs.size()));
    for (uint32_t p = 0; p < pairCount; ++p) {
        FramebufferPair& pair = workload.framebufferPairs[p];
        for (uint32_t j = 0; j < pair.projectionCount; ++j) {
            Projection& projection = pair.projections[j];
            for (uint32_t k = 0; k < projection.drawCallCount; ++k) {
                DrawCall& drawCall = projection.drawCalls[k];
                drawCall.material =
                    MaterialAttributes::fullSyncDefaults(drawCall.otherModeL, rspLightDiffuseMix);
                drawCall.presetFlag = true;
                const auto matched = libraries.drawCalls.findMaterials(
                    drawCallKey(drawCall, workload.drawCallTiles), libraries.materials.presetMap);
                dropped += applyMaterialPresets(
                    matched, libraries.drawCalls.materials, libraries.lights, placementOf(drawCall, workload),
                    drawCall.material, drawCall.presetFlag, workload.lights, workloadPresetLightCapacity);
                // Appended whether or not a preset matched, so the new entries follow draw-call
                // order.
                workload.materials.push_back(drawCall.material);
            }
        }
    }
    return dropped;
}

} // namespace Lumara
