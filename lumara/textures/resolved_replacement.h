// Where one texture hash of a pack resolved to: the pack's file and how it is loaded and sampled,
// both as the pack's database stores them and as they come out after its defaults and filters.
#pragma once

#include "lumara/textures/replacement_enums.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace Lumara {

struct ResolvedReplacement {
    uint32_t packIndex = 0;
    uint64_t hash = 0;
    std::string relativePath; // forward slashes, with its extension
    ReplacementOperation operation = ReplacementOperation::Auto;
    ReplacementOperation storedOperation = ReplacementOperation::Auto;
    ReplacementShift shift = ReplacementShift::Auto;
    ReplacementShift storedShift = ReplacementShift::Auto;
};

// One pack's resolved entries, by texture hash.
using ResolvedPathMap = std::unordered_map<uint64_t, ResolvedReplacement>;
// Relative paths of one pack's files.
using ReplacementPathSet = std::unordered_set<std::string>;

} // namespace Lumara
