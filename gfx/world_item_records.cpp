/*
 * Follows guest pointers from a list to an item and on to its state record, testing each range
 * before reading it. A failed step yields 0 or an all-zero position, and the later steps accept an
 * item address of 0, so callers can chain them untested. Flags of 0 therefore mean either no flags
 * or no item.
 */
#include "gfx/world_item_records.h"

#include "gfx/game_symbol_source.h"
#include "runtime/guest_memory.h"

#include <bit>

namespace zanth::world {

namespace {

using gamehooks::in_console_memory;
using vexil::guest::read_u32;

float real_at(const std::uint8_t* rdram, std::uint32_t address) {
    return std::bit_cast<float>(read_u32(rdram, address));
}

} // namespace

std::uint32_t ItemList::item(const std::uint8_t* rdram, std::uint32_t k) const {
    return k < count ? item_address(rdram, array, k) : 0;
}

ItemList read_item_list(const std::uint8_t* rdram, std::uint32_t list) {
    ItemList items;
    // The 20 bytes reach to the end of the count at +16. A bad list keeps a count of 0, so loops
    // over it do nothing.
    if (list == 0 || !in_console_memory(list, 20)) return items;
    items.models = read_u32(rdram, list + 4);
    items.array = read_u32(rdram, list + 12);
    items.count = read_u32(rdram, list + 16);
    return items;
}

std::uint32_t item_address(const std::uint8_t* rdram, std::uint32_t array, std::uint32_t k) {
    // Summed in 64 bits, because 0x80000000 + 4 * 0x20000000 would wrap to 0 in 32.
    const std::uint64_t entry = std::uint64_t{array} + 4ull * k;
    if (!in_console_memory(entry)) return 0;
    const std::uint32_t item = read_u32(rdram, entry);
    return in_console_memory(item, item_record_size) ? item : 0;
}

std::uint32_t flags_address(const std::uint8_t* rdram, std::uint32_t item) {
    if (item == 0 || !in_console_memory(item, item_record_size)) return 0;
    const std::uint32_t state = read_u32(rdram, item + 4);
    return in_console_memory(state, 2) ? state : 0;
}

std::uint16_t flags_of(const std::uint8_t* rdram, std::uint32_t item) {
    const std::uint32_t at = flags_address(rdram, item);
    return at != 0 ? vexil::guest::read_u16(rdram, at) : 0;
}

Position position_of(const std::uint8_t* rdram, std::uint32_t item) {
    if (item == 0 || !in_console_memory(item, item_record_size)) return {};
    return {real_at(rdram, item + 36), real_at(rdram, item + 40), real_at(rdram, item + 44),
            real_at(rdram, item + 48)};
}

} // namespace zanth::world
