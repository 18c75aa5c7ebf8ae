// ROM selection: byte order, digest and header checks, and the stored copy it writes.
#include "platform/process.h"
#include "runtime/game_registry.h"
#include "runtime/rom_file.h"
#include "runtime/rom_selection.h"
#include "runtime/stored_roms.h"

#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <xxhash.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace rom_selection_test {

namespace fs = std::filesystem;
using vexil::RomValidationResult;

constexpr const char* header_name = "ZANTH SELECT TEST";

// A big-endian ROM image: the console's magic word, then the header name at 0x20, then filler.
std::string make_z64(std::size_t size, const std::string& name, unsigned seed) {
    // The size must be at least 0x20, since the name is placed there and std::string::replace
    // throws for a position past the end.
    std::string rom(size, '\0');
    // With seed 7 the product alone repeats every 256 bytes; adding i >> 9 makes later 512-byte
    // blocks differ, so byte 0 gets 0 and byte 0x200 gets 0xE00 + 1, cut to 1.
    for (std::size_t i = 0; i < size; ++i) rom[i] = static_cast<char>(i * seed + (i >> 9));
    const char magic[] = {'\x80', '\x37', '\x12', '\x40'};
    rom.replace(0, 4, magic, 4);
    rom.replace(0x20, name.size(), name);
    return rom;
}

// The same image in the other two dump orders.
std::string swapped(std::string image, const int (&order)[4]) {
    // Rounds the length up to a whole number of four-byte words, as the loop below reads four
    // bytes at a time: 0x1001 becomes 0x1004.
    image.resize((image.size() + 3) / 4 * 4, '\0');
    std::string out(image.size(), '\0');
    for (std::size_t at = 0; at < image.size(); at += 4) {
        // order[k] is the place byte k moves to within its word. The magic 80 37 12 40 becomes 37
        // 80 40 12 with {1, 0, 3, 2} and 40 12 37 80 with {3, 2, 1, 0}.
        for (int k = 0; k < 4; ++k)
            out[at + static_cast<std::size_t>(order[k])] = image[at + static_cast<std::size_t>(k)];
    }
    return out;
}
std::string as_v64(const std::string& image) {
    return swapped(image, {1, 0, 3, 2});
}
std::string as_n64(const std::string& image) {
    return swapped(image, {3, 2, 1, 0});
}

std::uint64_t digest(const std::string& bytes) {
    return XXH3_64bits(bytes.data(), bytes.size());
}

// Gives each test fresh folders for the settings and the picked file, plus two registered games
// that share one ROM image. The image is built from constants, so the digest is the same in every
// test and an entry registered by an earlier test still fits.
class RomSelection : public ::testing::Test {
protected:
    void SetUp() override {
        vexil::set_config_folder(settings.path());
        rom = make_z64(0x3000, header_name, 7);
        register_once("select.game", digest(rom), header_name);
        // Flipping one bit guarantees that this entry's digest never matches the ROM, and the
        // empty name leaves no header name to compare.
        register_once("select.unnamed", digest(rom) ^ 1, "");
    }
    // The scratch folder goes with the test: the process's settings folder may not point into it.
    void TearDown() override { vexil::set_config_folder(config_before); }

    static void register_once(const std::string& id, std::uint64_t hash, const std::string& name) {
        // SetUp runs before every test, so an id that is already known is left as it is.
        if (vexil::find_game(id) != nullptr) return;
        vexil::GameEntry entry;
        entry.game_id = id;
        entry.display_name = "Selection Game";
        entry.internal_name = name;
        entry.rom_hash = hash;
        vexil::register_game(entry);
    }

    // Each call overwrites the same picked file; empty contents leave a file of zero bytes, not a
    // missing one.
    RomValidationResult select(const std::string& contents, const std::string& game_id = "select.game") {
        const fs::path file = picked.path() / "picked.rom";
        write_whole_file(file, contents);
        return vexil::select_rom(file, game_id);
    }

    fs::path stored() const { return settings / "select.game.z64"; }

    // Initialised while the fixture is constructed, before SetUp redirects the folder, so it holds
    // the value TearDown must put back.
    const fs::path config_before = vexil::get_config_folder();
    ScratchFolder settings;
    ScratchFolder picked;
    std::string rom;
};

TEST_F(RomSelection, EveryDumpOrderGivesTheSameStoredCopy) {
    const std::pair<const char*, std::string> dumps[] = {
        {"z64", rom}, {"v64", as_v64(rom)}, {"n64", as_n64(rom)}};
    for (const auto& [order, contents] : dumps) {
        SCOPED_TRACE(order);
        // Without this, the copy left by the previous dump order would satisfy the comparison even
        // if this round wrote nothing.
        fs::remove(stored());
        EXPECT_EQ(select(contents), RomValidationResult::Good);
        EXPECT_EQ(read_whole_file(stored()), rom);
        EXPECT_FALSE(fs::exists(settings / "select.game.z64.tmp"));
    }
    // The last round's copy is still on disk here, so the check has a file to accept.
    vexil::check_stored_roms();
    EXPECT_TRUE(vexil::is_rom_valid("select.game"));
}

TEST_F(RomSelection, RejectedFilesStoreNothing) {
    std::string other_revision = rom;
    // Offset 0x2000 lies beyond the magic word and the name, so only the digest changes and the
    // expected result is a wrong version, not a wrong game.
    other_revision[0x2000] = static_cast<char>(other_revision[0x2000] ^ 0x40);
    std::string bad_order = rom;
    // The explicit length keeps the final zero byte, which would otherwise end the string. The
    // bytes differ from the v64 order 37 80 40 12 only in the last one, so matching the first
    // three is not enough.
    bad_order.replace(0, 4, std::string("\x37\x80\x40\x00", 4));
    // The rows separate the results by how far a file gets: unreadable or empty, no known magic,
    // wrong name, then right name with a wrong digest. The 0x28-byte row holds only 8 of the
    // name's 17 characters, and the unnamed game goes straight to a wrong version because it has
    // no name to fail on.
    const struct Case {
        const char* what;
        std::string contents;
        const char* game_id;
        RomValidationResult result;
    } cases[] = {
        {"bad byte order", bad_order, "select.game", RomValidationResult::NotARom},
        {"three bytes", std::string("\x80\x37\x12", 3), "select.game", RomValidationResult::NotARom},
        {"empty", "", "select.game", RomValidationResult::FailedToOpen},
        {"other revision", other_revision, "select.game", RomValidationResult::IncorrectVersion},
        {"other revision, n64", as_n64(other_revision), "select.game", RomValidationResult::IncorrectVersion},
        {"other game", make_z64(0x3000, "ANOTHER GAME", 7), "select.game", RomValidationResult::IncorrectRom},
        {"shorter than the header name", rom.substr(0, 0x28), "select.game",
         RomValidationResult::IncorrectRom},
        {"game without a header name", make_z64(0x100, "ANY", 3), "select.unnamed",
         RomValidationResult::IncorrectVersion},
        {"unregistered id", rom, "select.nosuch", RomValidationResult::GameNotRegistered},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(select(c.contents, c.game_id), c.result);
        EXPECT_FALSE(fs::exists(stored()));
        EXPECT_FALSE(fs::exists(settings / "select.nosuch.z64"));
    }
}

TEST_F(RomSelection, FilesThatCannotBeReadWholeFailToOpen) {
    EXPECT_EQ(vexil::select_rom(picked / "missing.z64", "select.game"), RomValidationResult::FailedToOpen);
    fs::create_directories(picked / "folder.z64");
    EXPECT_EQ(vexil::select_rom(picked / "folder.z64", "select.game"), RomValidationResult::FailedToOpen);
    // Larger than any ROM identification takes: refused before anything is read (a sparse file).
    const fs::path huge = picked / "huge.z64";
    write_whole_file(huge, rom);
    // One byte over the limit is the smallest size to be refused. The file still begins with a
    // valid ROM, so its header cannot be the cause.
    fs::resize_file(huge, zanth::max_rom_file_size + 1);
    EXPECT_EQ(vexil::select_rom(huge, "select.game"), RomValidationResult::FailedToOpen);
    EXPECT_FALSE(fs::exists(stored()));
}

TEST_F(RomSelection, AFailedWriteLeavesNoCopyAndNoTemporaryFile) {
    // A folder that is not empty stands where the copy belongs, so a file cannot replace it.
    // Selection still reports Good, because that result describes the picked file and not the
    // write.
    fs::create_directories(stored() / "inside");
    EXPECT_EQ(select(rom), RomValidationResult::Good);
    EXPECT_TRUE(fs::is_directory(stored() / "inside"));
    EXPECT_FALSE(fs::exists(settings / "select.game.z64.tmp"));
    EXPECT_FALSE(vexil::check_stored_rom(*vexil::find_game("select.game")));
}

TEST_F(RomSelection, AnOddLengthRomIsPaddedToWholeWords) {
    const std::string odd = make_z64(0x1001, header_name, 5);
    std::string padded = odd + std::string(3, '\0');
    const vexil::GameEntry* game = vexil::find_game("select.game");
    // Copying the entry keeps the header name, which the odd image also carries; only the id and
    // the digest change.
    vexil::GameEntry entry = *game;
    entry.game_id = "select.odd";
    // The digest covers the padded bytes: 0x1001 bytes plus three zeros make 0x1004.
    entry.rom_hash = digest(padded);
    vexil::register_game(entry);
    EXPECT_EQ(select(odd, "select.odd"), RomValidationResult::Good);
    EXPECT_EQ(read_whole_file(settings / "select.odd.z64"), padded);
}

TEST_F(RomSelection, XxhsumOfTheStoredCopyEqualsTheRegisteredDigest) {
    // Picking the v64 order means the picked file's own digest differs from the registered one, so
    // only a copy stored in z64 order can match.
    ASSERT_EQ(select(as_v64(rom)), RomValidationResult::Good);
    zanth::platform::ChildProcess xxhsum;
    std::string error;
    if (!xxhsum.start({"xxhsum", "-H3", stored().string()}, {zanth::platform::ChildOutput::Kind::capture, {}},
                      error)) {
        GTEST_SKIP() << "xxhsum cannot start (" << error << "); tools/setup.sh installs the xxhash package";
    }
    ASSERT_EQ(xxhsum.wait(), 0) << xxhsum.output();
    // Sixteen hex digits and the terminator; %016 keeps leading zeros so that the text lines up
    // with the tool's output.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx",
                  static_cast<unsigned long long>(vexil::find_game("select.game")->rom_hash));
    // xxhsum -H3 prints "XXH3 (<file>) = <hex>".
    EXPECT_NE(xxhsum.output().find(") = " + std::string(hex) + "\n"), std::string::npos) << xxhsum.output();
}

} // namespace rom_selection_test
