// Fixture ROMs and edition tables for the identification tests: small generated
// images with the header fields of this game or of another, and a three-row table
// whose digests are those of the fixtures.
#pragma once

#include "fixture_editions.h"

#include "gamedata/editions.h"
#include "gamedata/sha1.h"

#include <xxhash.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fixtures {

// The image in another byte order: mask 1 swaps 16-bit halves (.v64), 3 reverses
// 32-bit words (.n64). The size must be a multiple of 4.
inline std::vector<uint8_t> reordered(const std::vector<uint8_t>& rom, int mask) {
    std::vector<uint8_t> out(rom.size());
    for (size_t i = 0; i < rom.size(); ++i) out[i ^ size_t(mask)] = rom[i];
    return out;
}

inline std::vector<uint8_t> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The three rows of the test table, in order: "us11" USA revision 1, "us11" Europe
// revision 0 (another header name), "us10" USA revision 0 (row 1's header name).
inline const char* const name_us = "ORLAVEL TEST EDITION";
inline const char* const name_eu = "ORLAVEL TEST EU CART";

inline std::vector<uint8_t> rom_row1() {
    return make_rom(name_us, "NZOE", 1, 0x10000, 1);
}
inline std::vector<uint8_t> rom_row2() {
    return make_rom(name_eu, "NZOP", 0, 0x10000, 2);
}
inline std::vector<uint8_t> rom_row3() {
    return make_rom(name_us, "NZOE", 0, 0x10000, 3);
}

// Recipes seen by `zanth::version_runnable` in these tests: every edition has one
// except the one whose short id is `missing_recipe`.
inline std::string missing_recipe;
inline bool test_recipe_check(const zanth::VersionInfo& version) {
    return version.short_id != missing_recipe;
}

inline void use_test_recipes(std::string missing = {}) {
    missing_recipe = std::move(missing);
    zanth::set_recipe_check(&test_recipe_check);
}

class TestTable {
public:
    TestTable() {
        add("test-us-1.1", "zanth1.test.us11", "Orlavel test (USA, 1.1)", name_us, "NZOE", 1, rom_row1(),
            "us11", "");
        add("test-eu-1.1", "zanth1.test.eu11", "Orlavel test (Europe)", name_eu, "NZOP", 0, rom_row2(),
            "us11", "test-us-1.1");
        add("test-us-1.0", "zanth1.test.us10", "Orlavel test (USA, 1.0)", name_us, "NZOE", 0, rom_row3(),
            "us10", "test-eu-1.1");
    }
    TestTable(const TestTable&) = delete;

    zanth::EditionTable table() const { return rows_; }
    std::vector<zanth::VersionInfo>& rows() { return rows_; }

private:
    std::string_view keep(std::string text) { return texts_.emplace_back(std::move(text)); }

    void add(const char* short_id, const char* game_id, const char* title, const char* header,
             const char* code, uint8_t revision, const std::vector<uint8_t>& rom, const char* code_class,
             const char* previous) {
        zanth::VersionInfo row{};
        row.short_id = keep(short_id);
        row.game_id = keep(game_id);
        row.title = keep(title);
        row.header_name = keep(header);
        row.short_title = keep(title);
        std::memcpy(row.game_code, code, 5);
        row.revision = revision;
        row.sha1 = keep(sha1_of(rom));
        row.rom_xxh3 = XXH3_64bits(rom.data(), rom.size());
        row.rom_size = rom.size();
        row.code_class = keep(code_class);
        row.tv_type = 1;
        row.previous_id = keep(previous);
        row.boot_entry = 0x80000400;
        rows_.push_back(row);
    }

    static std::string sha1_of(const std::vector<uint8_t>& rom) {
        char hex[41];
        zanth::sha1_hex(rom, hex);
        return hex;
    }

    std::deque<std::string> texts_;
    std::vector<zanth::VersionInfo> rows_;
};

} // namespace fixtures
