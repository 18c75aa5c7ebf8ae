// The mod heap: the guest memory behind the mods' code and data, up to guest 0xA0000000, from which
// mods allocate through the exports. One per process, set up again at every game start; it has no
// lock because only one guest thread runs at a time.
#pragma once

#include "mods/heap_arena.h"

#include <cstdint>

namespace vexil::mods {

inline constexpr std::uint32_t heap_end = 0xA000'0000u;

// Starts the heap at `start` rounded up to 16 bytes, prints where it lies and sets it up. A start
// that leaves fewer than 192 bytes (or lies outside writable guest memory) gives a heap that refuses
// every request.
void init_heap(std::uint8_t* rdram, std::uint32_t start);

// The host address of a block of at least `size` bytes, or null.
std::uint8_t* heap_alloc(std::uint32_t size);
// Returns a block; null does nothing and anything else that is not a block in use is ignored.
void heap_free(std::uint8_t* block);

// The process's heap, for checks and diagnostics.
const HeapArena& mod_heap();

} // namespace vexil::mods
