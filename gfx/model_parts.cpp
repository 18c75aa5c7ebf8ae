/*
 * Walks a model's part table in the console's memory, packs its two counts into one word and
 * caches that word by model index. Addresses are checked before they are read, so a damaged table
 * gives a shorter count or 0. `follow` must run before `counts`, since it sizes and clears the
 * cache.
 */
#include "gfx/model_parts.h"

#include "gfx/game_symbol_source.h"
#include "runtime/guest_memory.h"

#include <algorithm>

namespace zanth::drawdist {

namespace {

using gamehooks::in_console_memory;
using vexil::guest::read_s32;
using vexil::guest::read_u32;
using vexil::guest::read_u8;

constexpr std::uint32_t counted_parts = 256;
constexpr std::uint32_t skipped_part_flags = 0x8800;
constexpr std::uint32_t max_cached_models = 65536;

// Offsets are signed and may point backwards; the unsigned sum wraps to the right address, so
// 0x80200000 with -16 gives 0x801FFFF0.
std::uint32_t from(std::uint32_t base, std::int32_t offset) {
    return base + static_cast<std::uint32_t>(offset);
}

enum class Part { light, heavy, skipped };

// The skip flags win over the rest. A part with bit 0 clear is heavy without its material being
// read. A bad material address drops just this part, while a bad table entry ends the count.
Part classify(const std::uint8_t* rdram, std::uint32_t material_ref, std::uint32_t flags) {
    if ((flags & skipped_part_flags) != 0) return Part::skipped;
    if ((flags & 1) == 0) return Part::heavy;
    if (!in_console_memory(material_ref, 8)) return Part::skipped;
    const std::uint32_t material = read_u32(rdram, material_ref + 4);
    if (!in_console_memory(material, 96)) return Part::skipped;
    const bool two_passes = (read_u32(rdram, material + 92) & 3) == 3 && read_u8(rdram, material + 79) == 0;
    return two_passes ? Part::heavy : Part::light;
}

} // namespace

std::uint32_t model_part_counts(const std::uint8_t* rdram, std::uint32_t model) {
    if (!in_console_memory(model, 12)) return 0;
    const std::uint32_t table = from(model, read_s32(rdram, model + 8));
    if (!in_console_memory(table)) return 0;
    const std::uint32_t count = std::min(read_u32(rdram, table), counted_parts);
    std::uint32_t light = 0, heavy = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        // The table's first word is the count, so part 0 is at table + 4; the sum is 64-bit so
        // that it cannot wrap past the check.
        const std::uint64_t entry = table + 4ull * (i + 1);
        if (!in_console_memory(entry)) break;
        const std::uint32_t part = from(model, read_s32(rdram, entry));
        if (!in_console_memory(part, 8)) break;
        const std::uint32_t header = from(part, read_s32(rdram, part + 4));
        if (!in_console_memory(header, 8)) break;
        switch (classify(rdram, read_u32(rdram, header), read_u32(rdram, header + 4))) {
        case Part::light:
            ++light;
            break;
        case Part::heavy:
            ++heavy;
            break;
        case Part::skipped:
            break;
        }
    }
    // At most 256 parts are counted, so neither half overflows: 3 heavy and 5 light give
    // 0x00030005.
    return (heavy << 16) | light;
}

void PartCountCache::follow(std::uint32_t item_array, std::uint32_t model_count) {
    // A model count of 65536 or more leaves the cache empty, and each lookup then gives 0.
    const std::size_t size = model_count < max_cached_models ? model_count : 0;
    if (item_array == item_array_ && counts_.size() == size && model_count == model_count_) return;
    item_array_ = item_array;
    model_count_ = model_count;
    counts_.assign(size, 0);
    computed_.assign(size, false);
}

std::uint32_t PartCountCache::counts(const std::uint8_t* rdram, std::uint32_t models, std::uint32_t index) {
    if (index >= counts_.size()) return 0;
    if (!computed_[index]) {
        const std::uint64_t entry = models + 4ull * index;
        counts_[index] = in_console_memory(entry) ? model_part_counts(rdram, read_u32(rdram, entry)) : 0;
        computed_[index] = true;
    }
    return counts_[index];
}

} // namespace zanth::drawdist
