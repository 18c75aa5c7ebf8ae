// Writes BPS patches for tests and benchmarks: by hand, action by action, or found by a greedy
// encoder that uses all four kinds of action where they pay.
#pragma once

#include "mods/bps_patch.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

namespace bps_test {

using Bytes = std::vector<std::uint8_t>;

enum Kind : std::uint8_t { source_read = 0, target_read = 1, source_copy = 2, target_copy = 3 };

class BpsWriter {
public:
    BpsWriter(std::uint64_t source_size, std::uint64_t target_size, std::string_view metadata = {},
              std::string_view magic = "BPS1")
        : patch_(magic.begin(), magic.end()) {
        number(source_size);
        number(target_size);
        number(metadata.size());
        patch_.insert(patch_.end(), metadata.begin(), metadata.end());
    }

    // The inverse of the reader's numbers: seven bits a byte, bit 7 on the last.
    void number(std::uint64_t value) {
        for (;;) {
            const auto low = static_cast<std::uint8_t>(value & 0x7F);
            value >>= 7;
            if (value == 0) {
                patch_.push_back(low | 0x80);
                return;
            }
            patch_.push_back(low);
            --value;
        }
    }
    void signed_number(std::int64_t value) {
        number(static_cast<std::uint64_t>(value < 0 ? -value : value) << 1 | (value < 0 ? 1 : 0));
    }
    void action(Kind kind, std::uint64_t length) { number((length - 1) << 2 | kind); }
    void bytes(std::span<const std::uint8_t> data) { patch_.insert(patch_.end(), data.begin(), data.end()); }

    // Appends the checksums of `source`, of `target` and of the patch itself.
    Bytes finish(std::span<const std::uint8_t> source, std::span<const std::uint8_t> target) {
        for (std::uint32_t crc : {vexil::mods::crc32(source), vexil::mods::crc32(target)}) put32(crc);
        put32(vexil::mods::crc32(patch_));
        return patch_;
    }

private:
    void put32(std::uint32_t value) {
        for (int i = 0; i < 4; ++i) patch_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }

    Bytes patch_;
};

// How often the encoder chose each kind of action.
using KindCounts = std::array<std::size_t, 4>;

// A patch that turns `source` into `target`: at each point the longest of a source read, a source
// copy and a target copy (at least four bytes), else the byte goes into a target read.
inline Bytes encode_bps(std::span<const std::uint8_t> source, std::span<const std::uint8_t> target,
                        KindCounts* counts = nullptr) {
    constexpr std::size_t min_match = 4;
    // About one slot per byte of input, between 4 Ki and 4 Mi slots.
    std::size_t table_bits = 12;
    while (table_bits < 22 && (std::size_t{1} << table_bits) < source.size() + target.size()) ++table_bits;
    const auto key = [table_bits](const std::uint8_t* p) {
        std::uint32_t word;
        std::memcpy(&word, p, 4);
        return (word * 2654435761u) >> (32 - table_bits);
    };
    // Positions plus one; 0 is empty. The source keeps its first position per key, the target its latest.
    std::vector<std::size_t> in_source(std::size_t{1} << table_bits), in_target(std::size_t{1} << table_bits);
    for (std::size_t i = 0; i + min_match <= source.size(); ++i) {
        std::size_t& slot = in_source[key(&source[i])];
        if (slot == 0) slot = i + 1;
    }
    BpsWriter writer(source.size(), target.size());
    KindCounts used{};
    std::int64_t source_position = 0;
    std::int64_t target_position = 0;
    std::size_t literal_start = 0;
    std::size_t at = 0;
    const auto flush_literal = [&] {
        if (literal_start < at) {
            writer.action(target_read, at - literal_start);
            writer.bytes(target.subspan(literal_start, at - literal_start));
            ++used[target_read];
        }
    };
    const auto remember = [&](std::size_t position) {
        if (position + min_match <= target.size()) in_target[key(&target[position])] = position + 1;
    };
    while (at < target.size()) {
        Kind kind = target_read;
        std::size_t length = 0;
        std::size_t from = 0;
        std::size_t same = 0;
        while (at + same < std::min(source.size(), target.size()) && source[at + same] == target[at + same])
            ++same;
        if (same >= min_match) kind = source_read, length = same;
        if (at + min_match <= target.size()) {
            const std::uint32_t k = key(&target[at]);
            if (const std::size_t s = in_source[k]; s != 0) {
                std::size_t n = 0;
                while (s - 1 + n < source.size() && at + n < target.size() &&
                       source[s - 1 + n] == target[at + n])
                    ++n;
                if (n >= min_match && n > length) kind = source_copy, length = n, from = s - 1;
            }
            if (const std::size_t t = in_target[k]; t != 0) {
                std::size_t n = 0;
                while (at + n < target.size() && target[t - 1 + n] == target[at + n]) ++n;
                if (n >= min_match && n > length) kind = target_copy, length = n, from = t - 1;
            }
        }
        if (kind == target_read) {
            remember(at);
            ++at;
            continue;
        }
        flush_literal();
        writer.action(kind, length);
        if (kind == source_copy) {
            writer.signed_number(static_cast<std::int64_t>(from) - source_position);
            source_position = static_cast<std::int64_t>(from + length);
        } else if (kind == target_copy) {
            writer.signed_number(static_cast<std::int64_t>(from) - target_position);
            target_position = static_cast<std::int64_t>(from + length);
        }
        ++used[kind];
        for (std::size_t i = 0; i < length; ++i) remember(at + i);
        at += length;
        literal_start = at;
    }
    flush_literal();
    if (counts != nullptr) *counts = used;
    return writer.finish(source, target);
}

} // namespace bps_test
