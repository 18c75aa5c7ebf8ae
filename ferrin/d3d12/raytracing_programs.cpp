/*
 * Gathers the exported names of a pipeline into a set, removes the shaders that hit groups absorb,
 * and keeps the rest as a sorted list. A name's position in that list is its program index, which
 * find recovers by binary search.
 */
#include "ferrin/d3d12/raytracing_programs.h"

#include <algorithm>
#include <set>

namespace ferrin {

const char* raytracingSymbolName(const RenderRaytracingPipelineLibrarySymbol& symbol) {
    return symbol.exportName != nullptr ? symbol.exportName : symbol.importName;
}

D3D12RaytracingPrograms::D3D12RaytracingPrograms(const RenderRaytracingPipelineDesc& desc) {
    std::set<std::string> names;
    // Symbols go in before the hit groups are read, since erase can only remove names already
    // present.
    for (std::uint32_t l = 0; l < desc.librariesCount; ++l) {
        const RenderRaytracingPipelineLibrary& library = desc.libraries[l];
        for (std::uint32_t s = 0; s < library.symbolsCount; ++s) {
            if (const char* name = raytracingSymbolName(library.symbols[s])) names.insert(name);
        }
    }
    for (std::uint32_t h = 0; h < desc.hitGroupsCount; ++h) {
        const RenderRaytracingPipelineHitGroup& group = desc.hitGroups[h];
        if (group.name != nullptr) names.insert(group.name);
        for (const char* taken : {group.closestHitName, group.anyHitName, group.intersectionName}) {
            if (taken != nullptr) names.erase(taken);
        }
    }
    // The set yields unique names in ascending order, which find relies on. Symbols gen, hit and
    // miss with a group g that takes hit leave g, gen, miss, so miss is 2.
    names_.assign(names.begin(), names.end());
}

std::optional<std::uint32_t> D3D12RaytracingPrograms::find(const std::string& name) const {
    const auto found = std::lower_bound(names_.begin(), names_.end(), name);
    // lower_bound stops at the first name not less than the one sought, which may be a different
    // name.
    if (found == names_.end() || *found != name) return std::nullopt;
    return static_cast<std::uint32_t>(found - names_.begin());
}

} // namespace ferrin
