// The check at the game's entry: the main code image that the game unpacked into guest memory against
// the host's own decoding of the ROM's chunk table. A difference points at a fault in the boot hooks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace zanth::boot {

struct GameEntryCheck {
    bool complete = false;        // every chunk decoded and compared; a summary was printed
    std::size_t bytes = 0;        // bytes compared
    std::uint32_t chunks = 0;     // the table's chunk count
    std::size_t differing = 0;    // bytes that differ
    std::size_t first_offset = 0; // from the main image's address, of the first difference
};

// Decodes up to 64 chunks of the table at ROM offset `chunk_table` and compares chunk i with guest
// memory at main_address + i * 0x10000. Prints the summary (quiet about a match or a single differing
// byte unless `verbose`) or the line of the first chunk that cannot be decoded. Reads nothing outside
// the ROM image or writable guest memory.
GameEntryCheck check_game_entry(const std::uint8_t* rdram, std::span<const std::uint8_t> rom,
                                std::uint32_t chunk_table, std::uint32_t main_address, bool verbose);

} // namespace zanth::boot
