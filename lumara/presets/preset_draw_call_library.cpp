/*
 * Resolves a draw call's key to material indices, matching on the first lookup of a hash and
 * answering from the cache afterwards. The three cache containers refer to each other by index, so
 * they are cleared together.
 */
#include "lumara/presets/preset_draw_call_library.h"

namespace Lumara {

std::span<const uint32_t>
PresetDrawCallLibrary::findMaterials(const DrawCallKey& key,
                                     const std::map<std::string, PresetMaterial>& materialLibrary) {
    if (presetMap.empty()) return {};
    const uint64_t hash = key.hash();
    if (const auto cached = keyMaterials.find(hash); cached != keyMaterials.end()) return cached->second;

    // Must come before the new entry is made, since clearing would destroy the vector that `found`
    // refers to.
    if (keyMaterials.size() >= cachedKeyLimit) invalidateCache();
    // The entry stays even when nothing matches, so misses are cached too.
    std::vector<uint32_t>& found = keyMaterials[hash];
    for (const auto& [name, preset] : presetMap) {
        if (!preset.enabled || !preset.matches(key)) continue;
        const auto material = materialLibrary.find(preset.materialPresetName);
        if (material == materialLibrary.end()) continue;
        // A material already copied keeps its index: two presets naming the first one give {0, 0}
        // with a single copy.
        auto [index, inserted] = materialIndices.try_emplace(material->first, uint32_t(materials.size()));
        if (inserted) materials.push_back(material->second);
        found.push_back(index->second);
    }
    return found;
}

void PresetDrawCallLibrary::invalidateCache() {
    materials.clear();
    materialIndices.clear();
    keyMaterials.clear();
}

void PresetDrawCallLibrary::updateMaterial(const std::string& name, const PresetMaterial& material) {
    if (const auto found = materialIndices.find(name); found != materialIndices.end()) {
        materials[found->second] = material;
    }
}

} // namespace Lumara
