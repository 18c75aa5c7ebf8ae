// Longest earlier repeat of the bytes at a position, for the chunk encoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace zanth::erz {

struct Match {
    size_t length = 0; // 0: nothing worth a reference
    size_t distance = 0;
};

// Hash chains over three-byte prefixes, plus the last position of every byte pair
// for two-byte matches within a short reach.
class MatchFinder {
public:
    MatchFinder(std::span<const uint8_t> data, size_t window, size_t max_length, size_t pair_window);

    // Best match at pos (positions must not go backwards between calls).
    Match longest(size_t pos);

private:
    void insert_up_to(size_t pos);

    std::span<const uint8_t> data_;
    size_t window_;
    size_t max_length_;
    size_t pair_window_;
    size_t inserted_ = 0;
    std::vector<int64_t> head_;
    std::vector<int64_t> prev_;
    std::vector<int64_t> last_pair_;
};

} // namespace zanth::erz
