// Writes the fixture ROMs of the process-level --blob-hash tests and an edition data
// file whose rows are their digests: the first ROM carries a real chunk table packed
// with the project's encoder. Usage: blob_rom_maker OUTPUT_FOLDER
#include "fixture_editions.h"

#include "gamedata/erz_pack.h"

#include <cstdint>
#include <vector>

namespace {

void put_be32(std::vector<uint8_t>& v, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// The main image of main_size bytes in 64 KiB chunks after a table at chunk_table.
void add_chunks(std::vector<uint8_t>& rom, uint32_t main_size, uint32_t chunk_table) {
    fixtures::Noise noise{99};
    const uint32_t count = (main_size + 0xFFFF) / 0x10000;
    rom.resize(chunk_table + 4 + 4 * size_t{count}, 0);
    put_be32(rom, chunk_table, count);
    for (uint32_t i = 0; i < count; ++i) {
        std::vector<uint8_t> data(0x10000);
        for (size_t k = 0; k < data.size(); k += 4)
            put_be32(data, k, noise.next() % 8 == 0 ? noise.next() : 0x27BD0000u + (k & 0x3F0));
        std::vector<uint8_t> packed = zanth::erz::pack(data, 1 + int(i % 2));
        rom.resize((rom.size() + 3) & ~size_t{3}, 0);
        put_be32(rom, chunk_table + 4 + 4 * size_t{i}, static_cast<uint32_t>(rom.size() - chunk_table));
        rom.insert(rom.end(), packed.begin(), packed.end());
    }
    rom.resize((rom.size() + 3) & ~size_t{3}, 0);
}

} // namespace

int main(int argc, char** argv) {
    using fixtures::layout_us10;
    using fixtures::layout_us11;
    const fixtures::EditionRow rows[] = {
        {"blob-us11.z64", "blob-us-1.1", "zanth1.blob.us11", "Orlavel blob fixture (USA, 1.1)",
         "ORLAVEL BLOB USA____", "NZOE", 1, "us11", layout_us11},
        {"blob-eu11.z64", "blob-eu-1.1", "zanth1.blob.eu11", "Orlavel blob fixture (Europe)",
         "ORLAVEL BLOB EURO___", "NZOP", 0, "us11", layout_us11},
        {"blob-us10.z64", "blob-us-1.0", "zanth1.blob.us10", "Orlavel blob fixture (USA, 1.0)",
         "ORLAVEL BLOB USA____", "NZOE", 0, "us10", layout_us10},
    };
    // Filler bytes below 5 keep the image small to pack; only the first ROM gets chunks.
    return fixtures::run_fixture_maker(argc, argv, "blob_rom_maker", "--blob-hash tests", rows,
                                       [](const fixtures::EditionRow& row, uint32_t seed) {
                                           std::vector<uint8_t> rom = fixtures::make_rom(
                                               row.name, row.code, row.revision, 0x14000, seed, 5);
                                           if (seed == 1) add_chunks(rom, 0xDF9A0, 0x13B14);
                                           return rom;
                                       });
}
