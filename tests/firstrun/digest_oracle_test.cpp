// Digests of identification checked against Debian's own tools.
#include "gamedata/rom_identity.h"

#include "rom_fixtures.h"
#include "run_tool.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

namespace digest_oracle_test {

TEST(DigestOracle, Sha1AndXxh3MatchSha1sumAndXxhsum) {
    // The tools are an outside reference, so without them there is nothing to compare with.
    // GTEST_SKIP leaves the test here and doesn't count as a failure.
    if (!fixtures::tool_exists("sha1sum") || !fixtures::tool_exists("xxhsum")) {
        GTEST_SKIP() << "sha1sum or xxhsum missing (tools/setup.sh installs coreutils and xxhash)";
    }
    zanth::test::TempFolder dir;
    fixtures::TestTable table;
    auto flipped = fixtures::rom_row1();
    // One changed bit makes an image that differs from row 1 in its content but not in its size.
    flipped[0x777] ^= 0x10;
    const std::pair<std::string, std::vector<uint8_t>> roms[] = {
        {"row1.z64", fixtures::rom_row1()},
        {"row2.z64", fixtures::rom_row2()},
        {"flipped.z64", flipped},
        {"other.z64", fixtures::make_rom("ANOTHER GAME", "NANE", 3, 0x30000, 9)},
        {"odd.z64", fixtures::make_rom("ODD SIZE", "NODE", 0, 0x1001, 4)},
        {"sixtyfour.z64", fixtures::make_rom("ABC", "NABE", 0, 64, 5)},
        {"large.z64", fixtures::make_rom("LARGE", "NLGE", 0, 0x210000, 6)},
    };
    for (const auto& [name, rom] : roms) {
        SCOPED_TRACE(name);
        // The tools hash the big-endian image the identification hashes: padded to 4.
        std::vector<uint8_t> image = rom;
        // Only odd.z64 changes here: 0x1001 is 4097, and (4097 + 3) / 4 * 4 gives 4100, so three
        // zero bytes are added. Sizes that are already a multiple of 4 stay as they are.
        image.resize((image.size() + 3) / 4 * 4, 0);
        fixtures::write_file(dir / name, image);
        const auto id = zanth::identify_rom(dir / name, table.table());
        ASSERT_TRUE(id.is_rom);

        const auto sha1 = fixtures::run_tool({"sha1sum", (dir / name).string()});
        ASSERT_EQ(sha1.status, 0) << sha1.err;
        // sha1sum prints the file name after the digest, so only the first 40 characters, the hex
        // digits, are compared.
        EXPECT_EQ(sha1.out.substr(0, 40), id.sha1);

        const auto xxh3 = fixtures::run_tool({"xxhsum", "-H3", (dir / name).string()});
        ASSERT_EQ(xxh3.status, 0) << xxh3.err;
        char hex[17];
        // The padding to 16 digits matters: xxhsum prints leading zeros, and a shorter text
        // wouldn't be found right after the equals sign.
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(id.rom_xxh3));
        // xxhsum -H3 prints "XXH3 (<file>) = <hex>".
        EXPECT_NE(xxh3.out.find(") = " + std::string(hex)), std::string::npos) << xxh3.out;
    }
}

} // namespace digest_oracle_test
