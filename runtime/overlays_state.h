// State shared by the units that keep sections, patch sections and function lookup. Only those units
// include it.
#pragma once

#include "runtime/overlays.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace vexil::overlays::detail {

struct LoadedSection {
    std::uint32_t address;
    std::size_t position;
};

struct SectionState {
    SectionTable table;
    OverlayTable overlays;
    std::vector<std::uint32_t> addresses;
    std::unordered_map<std::uint32_t, vexil_host_function_t> functions;
    std::vector<LoadedSection> loaded; // in load order
    SectionRomMap rom_map;
};

SectionState& state();

// A section record that is not where the table says it is, or an overlay number outside the overlay
// table: the game library is damaged. Tells the player and ends the process with status 1.
[[noreturn]] void damaged_library(const char* function, const char* text);

} // namespace vexil::overlays::detail
