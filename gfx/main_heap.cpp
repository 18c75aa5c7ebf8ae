/*
 * Reads the game's free list out of console memory, tries out pool placements on copies of the
 * block sizes and gathers statistics about watched allocations. Nothing here writes to the game's
 * heap: the walk yields plain sizes, and the first-fit trial shrinks those numbers only. The
 * statistics take one snapshot from before an allocation and one from after it, and a lock keeps
 * recording and reporting apart.
 */
#include "gfx/main_heap.h"

#include "gfx/game_symbol_source.h"
#include "gfx/matrix_pool_count.h"
#include "runtime/guest_memory.h"

#include <algorithm>
#include <cstdio>

namespace zanth::drawdist {

namespace {

constexpr std::uint32_t left_enough = 786432;

// The largest block left after placing `count` requests, or false when one does not fit.
bool place(std::vector<std::uint32_t> sizes, std::int64_t bound, std::uint32_t count, std::uint32_t request,
           std::uint32_t& largest_left) {
    for (std::uint32_t i = 0; i < count; ++i) {
        // Compared as signed 64-bit values, so a large request does not turn negative. Any
        // negative bound other than -1 refuses every request.
        if (bound != -1 && std::int64_t{request} >= bound) return false;
        // A failure returns before `largest_left` is written, so the caller's 0 stands.
        if (!take_first_fit(sizes, request)) return false;
    }
    largest_left = sizes.empty() ? 0 : *std::max_element(sizes.begin(), sizes.end());
    return true;
}

} // namespace

std::vector<std::uint32_t> free_block_sizes(const std::uint8_t* rdram, std::uint32_t heap) {
    std::vector<std::uint32_t> sizes;
    if (!gamehooks::in_console_memory(heap)) return sizes;
    std::uint32_t block = vexil::guest::read_u32(rdram, heap);
    // The size limit stops a list that loops back on itself. The range check covers the block up
    // to the end of its size word at +20, and with it the next pointer at +4, before either is
    // read.
    while (block != 0 && sizes.size() < heap_walk_limit &&
           gamehooks::in_console_memory(block, free_size_offset + 4)) {
        sizes.push_back(vexil::guest::read_u32(rdram, block + free_size_offset));
        block = vexil::guest::read_u32(rdram, block + free_next_offset);
    }
    return sizes;
}

HeapSnapshot heap_snapshot(const std::uint8_t* rdram, std::uint32_t heap) {
    HeapSnapshot snapshot;
    if (!gamehooks::in_console_memory(heap, heap_failed_offset + 4)) return snapshot;
    snapshot.failed = static_cast<std::int32_t>(vexil::guest::read_u32(rdram, heap + heap_failed_offset));
    for (std::uint32_t size : free_block_sizes(rdram, heap)) {
        snapshot.free_sum += size;
        snapshot.largest = std::max(snapshot.largest, size);
        ++snapshot.blocks;
    }
    return snapshot;
}

bool take_first_fit(std::vector<std::uint32_t>& free_sizes, std::uint32_t size) {
    for (std::uint32_t& block : free_sizes) {
        // The first block that is large enough is used, not the best one: 200 from {100, 500, 300}
        // leaves {100, 300, 300}. An exact fit leaves a block of 0 in the list.
        if (block >= size) {
            block -= size;
            return true;
        }
    }
    return false;
}

RoomCheck pools_fit(const std::vector<std::uint32_t>& free_sizes, std::int64_t bound, std::uint32_t pools,
                    std::uint32_t alignment) {
    RoomCheck check;
    // `free_sizes` is passed by value, so each trial starts from the same untouched list. If the
    // game's own pools do not fit, the enlarged ones are not tried and both remainders stay 0.
    if (!place(free_sizes, bound, pools, game_pool_bytes + block_overhead + alignment, check.left_game))
        return check;
    if (!place(free_sizes, bound, pools, enlarged_pool_bytes + block_overhead + alignment,
               check.left_enlarged))
        return check;
    // If the game's pools would leave 500000 bytes, the enlarged ones must leave at least that. If
    // they would leave 2000000, 786432 is enough, so 800000 passes.
    check.fits = check.left_enlarged >= std::min(check.left_game, left_enough);
    return check;
}

void HeapStatistics::record(std::uint32_t size, const HeapSnapshot& before, const HeapSnapshot& after,
                            std::uint32_t result) {
    std::lock_guard<std::mutex> lock(lock_);
    ++values_.calls;
    if (result == 0) ++values_.failed_calls;
    values_.biggest = std::max(values_.biggest, size);
    values_.free_min = std::min(values_.free_min, after.free_sum);
    values_.largest_min = std::min(values_.largest_min, after.largest);
    // Signed, because the request can exceed the largest block: 1000 free and 1500 asked gives
    // -500, where unsigned arithmetic would wrap to a huge margin.
    const std::int64_t margin = std::int64_t{before.largest} - std::int64_t{size};
    if (margin < values_.margin_min) {
        values_.margin_min = margin;
        values_.margin_size = size;
    }
}

std::string HeapStatistics::low_text(bool reset) {
    std::lock_guard<std::mutex> lock(lock_);
    const Values& v = values_;
    const bool any = v.calls != 0;
    char text[200];
    // Before the first call the minima still hold their huge starting values, so 0 is printed in
    // their place.
    std::snprintf(
        text, sizeof text,
        "low: calls %u free_min %u largest_min %u margin_min %lld (size %u) failed_calls %u biggest %u",
        v.calls, any ? v.free_min : 0u, any ? v.largest_min : 0u,
        any ? static_cast<long long>(v.margin_min) : 0ll, v.margin_size, v.failed_calls, v.biggest);
    // Cleared under the same lock that covered the reading, so no allocation recorded in between
    // is lost.
    if (reset) values_ = Values{};
    return text;
}

} // namespace zanth::drawdist
