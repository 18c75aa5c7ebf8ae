// The draw-call library with its match cache: for each key hash met, the material presets of the
// enabled presets that match it, copied once and referred to by index. The cache keeps its answers
// until it is invalidated, so whoever changes the library or the material library invalidates it.
// Neither the library nor the cache is locked: both are used only on the thread that runs the
// display lists, which also draws the preset editors.
#pragma once

#include "lumara/presets/preset_draw_call.h"
#include "lumara/presets/preset_library.h"
#include "lumara/presets/preset_material.h"

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace Lumara {

class PresetDrawCallLibrary : public PresetLibrary<PresetDrawCall> {
public:
    // Keys whose answers the cache holds at most; one more clears it.
    static constexpr size_t cachedKeyLimit = 1u << 16;

    // The indices into `materials` of the material presets that the enabled presets matching `key`
    // name, in the presets' name order (a material named twice comes twice); a name that names no
    // material preset is skipped. A key is matched against the presets once per hash; later lookups
    // answer from the cache. While the library is empty the answer is empty and nothing is cached.
    // The span stays valid until the next lookup or invalidation.
    std::span<const uint32_t> findMaterials(const DrawCallKey& key,
                                            const std::map<std::string, PresetMaterial>& materialLibrary);

    // Forgets every answer and every copied material.
    void invalidateCache();

    // Overwrites the cached copy of the named material preset, if one was copied.
    void updateMaterial(const std::string& name, const PresetMaterial& material);

    std::vector<PresetMaterial> materials;                            // copies, in the order first needed
    std::unordered_map<std::string, uint32_t> materialIndices;        // name -> index in `materials`
    std::unordered_map<uint64_t, std::vector<uint32_t>> keyMaterials; // key hash -> material indices
};

} // namespace Lumara
