// The games registry and the stored ROM copies in the settings folder.
#include "runtime/cartridge_image.h"
#include "runtime/game_registry.h"
#include "runtime/stored_roms.h"

#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <xxhash.h>

#include <cstdint>
#include <string>
#include <vector>

namespace stored_roms_test {

namespace fs = std::filesystem;

// Fills byte i with the low byte of i * seed + i / 128. The second term keeps the pattern from
// repeating every 256 bytes: with seed 7, byte 0 is 0x00, while byte 256 comes from 1792 + 2 =
// 0x702 and is 0x02.
std::string make_rom(std::size_t size, unsigned seed) {
    std::string rom(size, '\0');
    for (std::size_t i = 0; i < size; ++i) rom[i] = static_cast<char>(i * seed + (i >> 7));
    return rom;
}

// The digest is taken from the contents passed in, so a test that wants a damaged copy must build
// the entry first and change the bytes afterwards.
vexil::GameEntry game(const std::string& id, const std::string& rom,
                      const std::string& name = "Stored Game") {
    vexil::GameEntry entry;
    entry.game_id = id;
    entry.display_name = name;
    entry.rom_hash = XXH3_64bits(rom.data(), rom.size());
    return entry;
}

TEST(GameRegistry, RegisteringOneIdTwiceKeepsTheFirst) {
    EXPECT_TRUE(vexil::register_game(game("registry.twice", "a", "First")));
    // The second call also returns true, so the result does not tell whether the entry was added;
    // the name and digest checked below do.
    EXPECT_TRUE(vexil::register_game(game("registry.twice", "b", "Second")));
    vexil::GameEntry with_mods = game("registry.mods", "c", "Modded");
    with_mods.mod_game_id = "modded";
    EXPECT_TRUE(vexil::register_game(with_mods));
    const vexil::GameEntry* found = vexil::find_game("registry.twice");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->display_name, "First");
    EXPECT_EQ(found->rom_hash, XXH3_64bits("a", 1));
    EXPECT_EQ(vexil::find_game("registry.twic"), nullptr);
    int listed = 0;
    // The registry belongs to the whole process and may hold games from other tests, so the
    // entries with this id are counted rather than the size of the list.
    for (const vexil::GameEntry* entry : vexil::registered_games())
        listed += entry->game_id == "registry.twice";
    EXPECT_EQ(listed, 1);
}

TEST(GameRegistryDeathTest, AMissingDisplayNameEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(vexil::register_game(game("registry.nameless", "a", "")), testing::ExitedWithCode(1),
                "^Game display name was not set\\.\nExiting with exit status '1'\\. Function register_game");
}

// The settings folder and the loaded image are the process's: each test starts with no image loaded
// and puts both back.
class StoredRoms : public testing::Test {
protected:
    void SetUp() override { vexil::set_rom_contents({}); }
    void TearDown() override {
        vexil::set_rom_contents({});
        vexil::set_config_folder(config_before);
    }

    // Initialised when the fixture is constructed, before a test body can change the folder, so
    // TearDown has the earlier value to restore even when an ASSERT ends the test early.
    const fs::path config_before = vexil::get_config_folder();
};

TEST_F(StoredRoms, ACopyThatFailsItsDigestIsRemovedAtStart) {
    ScratchFolder folder;
    vexil::set_config_folder(folder.path());
    const std::string good = make_rom(0x3000, 7);
    std::string flipped = make_rom(0x3000, 11);
    const vexil::GameEntry good_game = game("stored.good", good);
    const vexil::GameEntry flipped_game = game("stored.flipped", flipped);
    vexil::register_game(good_game);
    vexil::register_game(flipped_game);
    vexil::register_game(game("stored.missing", make_rom(0x100, 3)));
    // One bit changes after flipped_game took its digest, so the file has the right size and
    // differs in a single byte.
    flipped[0x1234] = static_cast<char>(flipped[0x1234] ^ 0x01);
    write_whole_file(folder / "stored.good.z64", good);
    write_whole_file(folder / "stored.flipped.z64", flipped);

    vexil::check_stored_roms();
    EXPECT_TRUE(vexil::is_rom_valid("stored.good"));
    EXPECT_FALSE(vexil::is_rom_valid("stored.flipped"));
    EXPECT_FALSE(vexil::is_rom_valid("stored.missing"));
    EXPECT_TRUE(fs::exists(folder / "stored.good.z64"));
    EXPECT_FALSE(fs::exists(folder / "stored.flipped.z64"));
    EXPECT_FALSE(fs::exists(folder / "stored.missing.z64"));

    ASSERT_TRUE(vexil::load_stored_rom("stored.good"));
    const std::span<const std::uint8_t> image = vexil::get_rom();
    EXPECT_EQ(std::string(image.begin(), image.end()), good);
    // The check above has already deleted this copy, so loading fails for want of a file. An id
    // that was never registered fails in the same way instead of ending the process.
    EXPECT_FALSE(vexil::load_stored_rom("stored.flipped"));
    EXPECT_FALSE(vexil::load_stored_rom("stored.unregistered"));
}

TEST_F(StoredRoms, ACopyDamagedAfterItsCheckIsRemovedWhenLoaded) {
    ScratchFolder folder;
    vexil::set_config_folder(folder.path());
    const std::string rom = make_rom(0x2000, 5);
    const vexil::GameEntry entry = game("stored.later", rom);
    vexil::register_game(entry);
    write_whole_file(folder / "stored.later.z64", rom);
    EXPECT_TRUE(vexil::check_stored_rom(entry));
    // The copy passed its check a moment ago and is now cut to half its length. load_stored_rom
    // must therefore verify the bytes it reads and cannot rely on the earlier result.
    write_whole_file(folder / "stored.later.z64", rom.substr(0, 0x1000));
    EXPECT_FALSE(vexil::load_stored_rom("stored.later"));
    EXPECT_FALSE(fs::exists(folder / "stored.later.z64"));
    // Meaningful because SetUp clears the image: one left by an earlier test would make this fail.
    EXPECT_FALSE(vexil::is_rom_loaded());
}

TEST_F(StoredRoms, AFolderStandingAtTheCopysNameFailsAndIsLeftAlone) {
    ScratchFolder folder;
    vexil::set_config_folder(folder.path());
    const vexil::GameEntry entry = game("stored.folder", make_rom(0x100, 9));
    vexil::register_game(entry);
    // The inner folder makes the outer one non-empty, and finding it afterwards shows that nothing
    // beneath the copy's name was deleted.
    fs::create_directories(folder / "stored.folder.z64" / "inside");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(vexil::check_stored_rom(entry));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("is a folder, not a stored ROM"), std::string::npos) << said;
    EXPECT_TRUE(fs::is_directory(folder / "stored.folder.z64" / "inside"));
}

} // namespace stored_roms_test
