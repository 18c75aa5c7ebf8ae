// A small ROM image with a chunk table, packed by the project's encoder, and the
// edition record that describes its layout.
#pragma once

#include "gamedata/erz_pack.h"
#include "gamedata/version_info.h"
#include "temp_folder.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace firstrun_test {

inline zanth::VersionInfo test_edition(uint32_t main_size) {
    zanth::VersionInfo v{};
    v.short_id = "t-test";
    v.game_id = "TST.test.edition";
    v.code_class = "tst1";
    v.main_rom = 0x1000;
    v.chunk_table = 0x1004;
    v.main_size = main_size;
    return v;
}

struct TestRom {
    std::vector<uint8_t> image;         // big-endian
    std::vector<uint8_t> expected_blob; // the prefix, then the decoded chunks, cut to the blob size
    std::vector<size_t> chunk_offsets;  // ROM offsets of the containers
};

inline void put_be32(std::vector<uint8_t>& v, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// Chunks of 64 KiB of code-like data, packed with alternating methods; the blob
// keeps main_size bytes of their output.
inline TestRom make_test_rom(const zanth::VersionInfo& edition, int chunks) {
    std::mt19937 rng(77);
    TestRom rom;
    rom.image.resize(edition.main_rom);
    for (auto& b : rom.image) b = static_cast<uint8_t>(rng() % 7);
    rom.image[0] = 0x80;
    rom.image[1] = 0x37;
    rom.image[2] = 0x12;
    rom.image[3] = 0x40;
    rom.expected_blob = rom.image;

    std::vector<std::vector<uint8_t>> packed;
    for (int i = 0; i < chunks; ++i) {
        std::vector<uint8_t> data(65536);
        for (size_t k = 0; k < data.size(); k += 4) {
            uint32_t word = (rng() % 4 == 0) ? static_cast<uint32_t>(rng()) : 0x27BD0000u + (k & 0xFF0);
            put_be32(data, k, word);
        }
        rom.expected_blob.insert(rom.expected_blob.end(), data.begin(), data.end());
        packed.push_back(zanth::erz::pack(data, 1 + i % 2));
    }
    rom.expected_blob.resize(size_t{edition.main_rom} + edition.main_size, 0);

    size_t table = edition.chunk_table;
    rom.image.resize(table + 4 + 4 * packed.size(), 0);
    put_be32(rom.image, table, static_cast<uint32_t>(packed.size()));
    for (size_t i = 0; i < packed.size(); ++i) {
        size_t at = (rom.image.size() + 3) & ~size_t{3};
        rom.image.resize(at, 0);
        put_be32(rom.image, table + 4 + 4 * i, static_cast<uint32_t>(at - table));
        rom.chunk_offsets.push_back(at);
        rom.image.insert(rom.image.end(), packed[i].begin(), packed[i].end());
    }
    rom.image.resize((rom.image.size() + 3) & ~size_t{3}, 0);
    return rom;
}

// The same image in another dump's byte order: 1 swaps 16-bit halves (.v64), 3
// reverses 32-bit words (.n64).
inline std::vector<uint8_t> reorder(const std::vector<uint8_t>& image, unsigned mask) {
    std::vector<uint8_t> out(image.size());
    for (size_t i = 0; i < image.size(); ++i) out[i ^ mask] = image[i];
    return out;
}

inline void write_bytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

} // namespace firstrun_test
