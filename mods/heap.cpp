// Stand-in until the mod system lands: the heap's range is fixed and reported, but nothing allocates
// from it yet.
#include "mods/heap.h"

#include <cstdio>

namespace vexil::mods {

void init_heap(std::uint8_t*, std::uint32_t start) {
    const std::uint32_t aligned = (start + 15u) & ~15u;
    std::printf("Initializing vexil heap at offset 0x%08X with size 0x%08X\n", aligned - 0x8000'0000u,
                heap_end - aligned);
    std::fflush(stdout);
}

} // namespace vexil::mods
