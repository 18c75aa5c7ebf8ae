// Overlay recipes: the list of front-end overlays (code, relocation stream and
// functions in the ROM) that the build turns into translator input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zanth::firstrun {

struct OverlayFunction {
    uint32_t offset = 0; // from the start of the overlay's code
    uint32_t size = 0;
    std::string name; // empty: a name is made up from the overlay and the offset
};

struct OverlayEntry {
    std::string name; // letters, digits and "_"
    uint32_t code_rom = 0;
    uint32_t size = 0;
    uint32_t reloc_rom = 0;
    uint32_t reloc_size = 0;
    std::vector<OverlayFunction> functions;
};

struct OverlayRecipe {
    uint32_t vbase = 0x80C00000; // fake base of the first overlay
    uint32_t stride = 0x80000;   // distance between consecutive fake bases
    uint64_t rom_xxh3 = 0;       // expected fingerprint of the overlays' ROM region; 0: not checked
    std::vector<OverlayEntry> overlays;

    // The ROM region [start, end) that all overlays' code and relocations occupy.
    bool rom_span(uint32_t& start, uint32_t& end) const;
    // XXH3-64 of that region of the ROM.
    bool fingerprint(std::span<const uint8_t> rom, uint64_t& digest, std::string& error) const;
};

// Longest overlay or function name a recipe may give: every text made from a name
// must fit the formatting buffer whole.
constexpr size_t max_overlay_name = 255;

// Parses a recipe text; on failure error names the line and the reason.
bool parse_overlay_recipe(std::string_view text, OverlayRecipe& recipe, std::string& error);

} // namespace zanth::firstrun
