// Turns the overlays of a recipe into translator input: their code relocated to
// distinct fake bases and appended to the code blob, and the matching "[[section]]"
// entries of the translator's TOML configuration.
#pragma once

#include "firstrun/overlay_recipe.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zanth::firstrun {

struct OverlaySections {
    std::vector<uint8_t> blob; // the base code blob, then every overlay's relocated code
    std::string toml;          // "[[section]]" entries
    std::string table;         // one initializer line per overlay
    uint64_t function_count = 0;
    uint64_t reloc_count = 0;
};

bool build_overlay_sections(const OverlayRecipe& recipe, std::span<const uint8_t> rom,
                            std::span<const uint8_t> base_blob, OverlaySections& out, std::string& error);

// base without its trailing line breaks, one line break, then the sections.
std::string append_sections(std::string_view base, const OverlaySections& sections);

} // namespace zanth::firstrun
