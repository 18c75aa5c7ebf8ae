// Match search of the chunk encoder.
#include "gamedata/erz_match_finder.h"

#include <algorithm>

namespace zanth::erz {

namespace {

constexpr unsigned hash_bits = 16;
// Limits the candidates tried per position, trading a possibly longer match for bounded time on
// repetitive data.
constexpr int chain_depth = 64;

size_t hash3(const uint8_t* p) {
    uint32_t v = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    // Keeps the top 16 bits of the product, so the result always fits the 65536 entries of
    // `head_`.
    return (v * 2654435761u) >> (32 - hash_bits);
}

size_t pair_of(const uint8_t* p) {
    return size_t{p[0]} << 8 | p[1];
}

} // namespace

MatchFinder::MatchFinder(std::span<const uint8_t> data, size_t window, size_t max_length, size_t pair_window)
    : data_(data), window_(window), max_length_(max_length), pair_window_(pair_window),
      head_(size_t{1} << hash_bits, -1), prev_(data.size(), -1), last_pair_(65536, -1) {}

// Enters only positions below `pos`, so a position never finds itself. `head_` holds the newest
// position for a hash and `prev_` links each one to the next older.
void MatchFinder::insert_up_to(size_t pos) {
    for (; inserted_ < pos; ++inserted_) {
        if (inserted_ + 3 <= data_.size()) {
            size_t h = hash3(&data_[inserted_]);
            prev_[inserted_] = head_[h];
            head_[h] = static_cast<int64_t>(inserted_);
        }
        if (inserted_ + 2 <= data_.size())
            last_pair_[pair_of(&data_[inserted_])] = static_cast<int64_t>(inserted_);
    }
}

// In `abcabc`, position 3 finds candidate 0 and gives length 3 and distance 3, if the limits allow
// it.
Match MatchFinder::longest(size_t pos) {
    insert_up_to(pos);
    Match best;
    size_t limit = std::min(max_length_, data_.size() - pos);
    if (pos + 3 <= data_.size()) {
        int64_t candidate = head_[hash3(&data_[pos])];
        for (int depth = 0; candidate >= 0 && depth < chain_depth; ++depth) {
            size_t from = static_cast<size_t>(candidate);
            // Candidates come newest first, so once one is out of reach, all older ones are too.
            if (pos - from > window_) break;
            size_t length = 0;
            while (length < limit && data_[from + length] == data_[pos + length]) ++length;
            // Strictly longer, so among equal lengths the nearest one stays. Different triples can
            // share a hash, which is why lengths below 3 can turn up here.
            if (length > best.length) best = {length, pos - from};
            if (length == limit) break;
            candidate = prev_[from];
        }
    }
    // Two-byte matches only count within the shorter reach.
    if (best.length < 3) best = {};
    // Tried only when no match of three or more was found; `limit` is below 2 at the last byte,
    // where there is no pair to look up.
    if (limit >= 2 && best.length == 0) {
        int64_t candidate = last_pair_[pair_of(&data_[pos])];
        if (candidate >= 0 && pos - static_cast<size_t>(candidate) <= pair_window_)
            best = {2, pos - static_cast<size_t>(candidate)};
    }
    return best;
}

} // namespace zanth::erz
