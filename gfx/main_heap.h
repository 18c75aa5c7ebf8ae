// The game's main heap as the matrix pools see it: snapshots of its free list, the first-fit room check
// that decides whether enlarged pools leave the game enough room, and the statistics of the
// allocations the pools' hook watched, for the heap report.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace zanth::drawdist {

// Word 0 of the heap record is its first free block; its signed word 16 ("failed") bounds the room
// check. A free block keeps the next block at +4 (0 ends the list) and its size at +20.
constexpr std::uint32_t heap_failed_offset = 16;
constexpr std::uint32_t free_next_offset = 4;
constexpr std::uint32_t free_size_offset = 20;
// What a free list walk reads at most.
constexpr std::uint32_t heap_walk_limit = 100'000;
// The bytes an allocation takes from the heap beyond its request (the block's own record).
constexpr std::uint32_t block_overhead = 28;

struct HeapSnapshot {
    std::int32_t failed = 0;
    std::uint32_t free_sum = 0;
    std::uint32_t largest = 0;
    std::uint32_t blocks = 0;
};

// The sizes of the heap's free blocks in list order (a block outside the console's memory ends it).
std::vector<std::uint32_t> free_block_sizes(const std::uint8_t* rdram, std::uint32_t heap);
HeapSnapshot heap_snapshot(const std::uint8_t* rdram, std::uint32_t heap);

struct RoomCheck {
    bool fits = false;
    // The largest block left after placing the game's pools and after placing the enlarged ones
    // (0 where the placement failed).
    std::uint32_t left_game = 0;
    std::uint32_t left_enlarged = 0;
};

// Places `pools` pools of the game's size, then (on a fresh copy) of the enlarged size, first-fit, each
// with 28 bytes and the alignment on top. A bound other than -1 refuses requests not below it. The
// enlarged pools fit when they leave as large a block as the game's would, up to 768 KiB.
RoomCheck pools_fit(const std::vector<std::uint32_t>& free_sizes, std::int64_t bound, std::uint32_t pools,
                    std::uint32_t alignment);

// Takes `size` bytes first-fit from a list of free block sizes; false when no block holds them.
bool take_first_fit(std::vector<std::uint32_t>& free_sizes, std::uint32_t size);

// The watched allocations since the last report with reset.
class HeapStatistics {
public:
    void record(std::uint32_t size, const HeapSnapshot& before, const HeapSnapshot& after,
                std::uint32_t result);
    // "low: calls ... biggest %u" without the view failures; cleared after reading with `reset`.
    std::string low_text(bool reset);

private:
    struct Values {
        std::uint32_t calls = 0;
        std::uint32_t failed_calls = 0;
        std::uint32_t biggest = 0;
        std::uint32_t free_min = 0xFFFF'FFFF;
        std::uint32_t largest_min = 0xFFFF'FFFF;
        std::int64_t margin_min = INT64_MAX;
        std::uint32_t margin_size = 0;
    };
    std::mutex lock_;
    Values values_;
};

} // namespace zanth::drawdist
