/*
 * Keeps the process's single mod heap and forwards requests to it once init_heap has placed it in
 * guest memory.
 */
#include "mods/heap.h"

#include <cstdio>

namespace vexil::mods {

namespace {

HeapArena heap;
// The heap's distance from the start of the console's memory.
std::uint32_t heap_offset = 0;

} // namespace

void init_heap(std::uint8_t* rdram, std::uint32_t start) {
    constexpr std::uint64_t memory_start = 0x8000'0000u;
    // Rounded in 64 bits, so a start near 0xFFFFFFFF lands above heap_end instead of wrapping to
    // 0. A start of 0x80400004 becomes 0x80400010, giving offset 0x00400010.
    const std::uint64_t aligned = (std::uint64_t{start} + 15u) & ~std::uint64_t{15};
    const bool inside = aligned >= memory_start && aligned <= heap_end;
    const std::uint64_t size = inside ? heap_end - aligned : 0;
    heap_offset = static_cast<std::uint32_t>(aligned - memory_start);
    std::printf("Initializing vexil heap at offset 0x%08X with size 0x%08X\n", heap_offset,
                static_cast<std::uint32_t>(size));
    std::fflush(stdout);
    // Called even for a bad start, because the null base retires the previous heap.
    heap.setup(inside && rdram != nullptr ? rdram + heap_offset : nullptr, size);
}

std::uint8_t* heap_alloc(std::uint32_t size) {
    return heap.alloc(size);
}

void heap_free(std::uint8_t* block) {
    heap.free(block);
}

const HeapArena& mod_heap() {
    return heap;
}

} // namespace vexil::mods
