// What a load at game start keeps about the base game: the points mods hook, and the base functions
// mods replaced with the bytes a jump covered.
#pragma once

#include "mods/code_jump.h"
#include "vexil/host_table.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace vexil::mods {

// A hooked point: the base section's ROM address, the hooked function's guest address, and whether
// the hook runs at the function's return rather than its entry. Hooks of one point share a slot.
struct HookPoint {
    std::uint32_t section_rom = 0;
    std::uint32_t guest_address = 0;
    bool at_return = false;

    friend bool operator==(const HookPoint&, const HookPoint&) = default;
};

struct HookPointHash {
    std::size_t operator()(const HookPoint& point) const noexcept {
        const std::uint64_t key = (std::uint64_t{point.section_rom} << 32) | point.guest_address;
        return std::hash<std::uint64_t>{}(key) ^ (point.at_return ? 0x9E37'79B9u : 0u);
    }
};

// A base function a mod replaced: its first bytes as they were before the jump, and the mod's id.
struct ReplacedFunction {
    std::array<std::uint8_t, saved_code_size> saved_bytes{};
    std::string mod_id;
};

} // namespace vexil::mods
