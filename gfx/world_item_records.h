// The game's item lists and item records as the world-item pass and the zones read them. Every address
// is checked against the console's 8 MiB first: an address outside them reads as 0.
#pragma once

#include <cstdint>

namespace zanth::world {

// An item list object: +4 the model table header, +12 the item address array, +16 the item count.
struct ItemList {
    std::uint32_t models = 0;
    std::uint32_t array = 0;
    std::uint32_t count = 0;

    // The address of item k, or 0.
    std::uint32_t item(const std::uint8_t* rdram, std::uint32_t k) const;
};

ItemList read_item_list(const std::uint8_t* rdram, std::uint32_t list);

// Entry k of an item address array, or 0 when it or the item record is not in the console's memory.
std::uint32_t item_address(const std::uint8_t* rdram, std::uint32_t array, std::uint32_t k);

// Where an item's flags halfword lies (the u16 at +0 of its state record), or 0.
std::uint32_t flags_address(const std::uint8_t* rdram, std::uint32_t item);
std::uint16_t flags_of(const std::uint8_t* rdram, std::uint32_t item);

// +36, +40, +44 the position, +48 the radius, in item units.
struct Position {
    float x = 0, y = 0, z = 0, radius = 0;
};
Position position_of(const std::uint8_t* rdram, std::uint32_t item);

// The item record's size as far as the pass reads it (its skip byte at +63).
constexpr std::uint32_t item_record_size = 64;

} // namespace zanth::world
