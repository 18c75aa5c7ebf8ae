// Reads the demo game's results from its Controller Pak file: the game keeps a copy of its
// results record in a note of its own, as big-endian words at the start of a 256-byte page.
#pragma once

#include "demo/results.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

namespace demo_test {

inline uint32_t be32(const unsigned char* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

// The record of the page that starts with the results magic and version; none when no page does.
inline std::optional<DemoResults> read_results_note(const std::filesystem::path& pak_file) {
    std::ifstream in(pak_file, std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in),
                                           std::istreambuf_iterator<char>()};
    constexpr std::size_t page = 256;
    static_assert(sizeof(DemoResults) <= page && sizeof(DemoResults) % 4 == 0);
    for (std::size_t at = 0; at + page <= bytes.size(); at += page) {
        if (be32(&bytes[at]) != DEMO_RESULTS_MAGIC || be32(&bytes[at + 4]) != DEMO_RESULTS_VERSION) continue;
        DemoResults results{};
        auto* words = reinterpret_cast<unsigned int*>(&results);
        for (std::size_t w = 0; w < sizeof(DemoResults) / 4; ++w) words[w] = be32(&bytes[at + 4 * w]);
        return results;
    }
    return std::nullopt;
}

} // namespace demo_test
