// Game functions known to crash reports: the host address of each translated function's first
// instruction and its console address, so that a report names game frames as the game knows them.
// Kept at the bottom layer so that the code-class activation can fill it from any subsystem.
#pragma once

#include <cstdint>

namespace zanth::crash {

struct CodeRange {
    uint64_t host_address = 0;
    uint32_t game_address = 0;
};

// Written on the main thread before the game runs; read without a lock by whatever thread crashes.
void add_code_range(uint64_t host_address, uint32_t game_address);
void sort_code_ranges();

// The console address of the function whose first instruction is at `host_address` (exact match
// in the sorted table), or 0. Safe inside a signal handler.
uint32_t game_address_of(uint64_t host_address);

} // namespace zanth::crash
