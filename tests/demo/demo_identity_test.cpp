// The demo ROMs as the host's ROM intake sees them: each of the three forms of a ROM
// identifies as its edition, and the code blob assembled from it is the ROM's start
// followed by the linked main image.
#include "firstrun/code_blob.h"
#include "gamedata/editions.h"
#include "gamedata/rom_identity.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace demo_identity_test {

const std::string kOut = std::string(ZANTH_BINARY_DIR) + "/demo/";

std::vector<uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The built-in edition rows for which the build made a demo ROM (all of them, unless
// the build was configured with another edition file).
std::vector<const zanth::VersionInfo*> demo_rows() {
    std::vector<const zanth::VersionInfo*> rows;
    for (const zanth::VersionInfo& v : zanth::editions()) {
        if (std::filesystem::exists(kOut + std::string(v.short_id) + ".z64")) rows.push_back(&v);
    }
    return rows;
}

TEST(DemoIdentity, EveryFormIdentifiesAsItsEdition) {
    const auto rows = demo_rows();
    if (rows.empty()) GTEST_SKIP() << "the built-in edition table has no demo rows";
    for (const zanth::VersionInfo* v : rows) {
        const std::string stem = kOut + std::string(v->short_id);
        const zanth::RomIdentity z64 = zanth::identify_rom(stem + ".z64");
        ASSERT_TRUE(z64.is_rom) << v->short_id;
        EXPECT_EQ(z64.by_header, v) << v->short_id;
        EXPECT_TRUE(z64.same_game) << v->short_id;
        if (v->rom_xxh3 != 0) {
            EXPECT_EQ(z64.by_digest, v) << v->short_id << ": the edition data's digest is stale";
        }
        for (const char* form : {".v64", ".n64"}) {
            const zanth::RomIdentity other = zanth::identify_rom(stem + form);
            EXPECT_EQ(other.rom_xxh3, z64.rom_xxh3) << v->short_id << form;
            EXPECT_EQ(std::string(other.sha1), std::string(z64.sha1)) << v->short_id << form;
            EXPECT_EQ(other.by_header, v) << v->short_id << form;
        }
    }
}

TEST(DemoIdentity, CodeBlobIsTheRomStartAndTheLinkedMainImage) {
    const auto rows = demo_rows();
    if (rows.empty()) GTEST_SKIP() << "the built-in edition table has no demo rows";
    for (const zanth::VersionInfo* v : rows) {
        const std::string stem = kOut + std::string(v->short_id);
        const std::vector<uint8_t> rom = read_bytes(stem + ".z64");
        std::vector<uint8_t> expected(rom.begin(), rom.begin() + v->main_rom);
        const std::vector<uint8_t> main =
            read_bytes(kOut + "demo-" + std::string(v->code_class) + ".main.bin");
        expected.insert(expected.end(), main.begin(), main.end());
        for (const char* form : {".z64", ".v64", ".n64"}) {
            std::vector<uint8_t> blob;
            std::string error;
            ASSERT_TRUE(zanth::firstrun::extract_code_blob_from_file(*v, stem + form, blob, error))
                << v->short_id << form << ": " << error;
            EXPECT_TRUE(blob == expected) << v->short_id << form;
        }
    }
}

} // namespace demo_identity_test
