// Functions that a game's patch code names by fixed addresses between 0x8F000000 and 0x8FFFFFFF,
// registered from a list the game library supplies.
#pragma once

#include "vexil/host_table.h"

#include <cstdint>

namespace vexil::overlays {

struct ManualPatchSymbol {
    std::uint32_t guest_address;
    vexil_host_function_t function;
};

constexpr bool is_manual_patch_address(std::uint32_t address) {
    return address >= 0x8F00'0000u && address <= 0x8FFF'FFFFu;
}

// Enters every symbol of a list ended by an entry with a null function. An address given twice ends the
// process with status 1.
void register_manual_patch_symbols(const ManualPatchSymbol* symbols);

// The symbol's function, or null.
vexil_host_function_t find_manual_patch_symbol(std::uint32_t guest_address);

} // namespace vexil::overlays
