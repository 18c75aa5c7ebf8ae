// The heap, configuration and path exports as mod code reaches them: found by name in the runtime's
// export tables and called with a guest register file on real guest memory, for a mod opened in the
// one mod manager.
#include "mods/guest_text.h"
#include "mods/heap.h"
#include "mods/mod_api.h"
#include "mods/mod_exports.h"
#include "mods/mod_manager.h"
#include "runtime/game_status.h"
#include "runtime/guest_memory.h"
#include "runtime/mod_exports.h"
#include "runtime/save_buffer.h"
#include "runtime/save_writer.h"
#include "runtime/stored_roms.h"
#include "tests/host/temp_folder.h"
#include "tests/runtime/guest_memory_suite.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>

namespace mod_exports_test {

namespace guest = vexil::guest;
using vexil::config::Config;

// The address is zero-extended, as the guest:: accessors take it here. When it goes into a
// register it first passes through sign_extend. It lies below the heap start at 0x8100'0000, so
// texts written here never overwrite heap blocks.
constexpr std::uint64_t text_at = 0x8040'0000u;

// Gives the 64-bit register form of a 32-bit guest value by copying bit 31 upward: 0x8040'0000
// becomes 0xFFFF'FFFF'8040'0000, while 0x7000'0000 stays as it is.
std::uint64_t sign_extend(std::uint32_t value) {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(value)));
}

// Gives each test a newly initialized heap and a zeroed register file. The helpers look an export
// up by name, run it on rdram and ctx, and leave the result in ctx for the test to read.
class ModExports : public guest_test::GuestMemorySuite {
protected:
    // Stops if the base class failed fatally, because the heap setup below needs its guest memory.
    // The exports must be registered before a test looks them up. init_heap prints a line, which
    // is captured here to keep it out of the test output.
    void SetUp() override {
        GuestMemorySuite::SetUp();
        if (HasFatalFailure()) return;
        vexil::mods::register_heap_exports();
        vexil::mods::register_config_exports();
        testing::internal::CaptureStdout();
        vexil::mods::init_heap(rdram, 0x8100'0000u);
        testing::internal::GetCapturedStdout();
        std::memset(&ctx, 0, sizeof ctx);
    }
    // The mod manager outlives the fixture, so a mod left open here would still be there for the
    // next test.
    void TearDown() override { vexil::mods::close_mods(); }

    // Opens one mod with an option of every kind, at index 0 of the manager's opened mods.
    void open_mod(const std::string& string_default = "fifteen bytes!!") {
        Config config;
        config.set_id("m");
        // The default is 3, the last value, so a getter that fell back to 0 or to the first value
        // would be noticed.
        config.add_enum_option("pick", "Pick", "",
                               {{0, "a", "A"}, {1, "b", "B"}, {2, "c", "C"}, {3, "d", "D"}}, 3, false);
        // 2.9 and -2.9 tell truncation from rounding: cut toward zero they give 2 and -2, rounded
        // they would give 3 and -3.
        config.add_number_option("up", "Up", "", -10, 10, 0.1, 1, false, 2.9, false);
        config.add_number_option("down", "Down", "", -10, 10, 0.1, 1, false, -2.9, false);
        config.add_string_option("title", "Title", "", string_default, false);
        config.add_bool_option("on", "On", "", true, false);
        vexil::mods::ModManifest manifest;
        manifest.mod_id = "m";
        manifest.display_name = "M";
        manifest.version = {1, 2, 3, "-beta"};
        manifest.mod_path = "mods/m.nrm";
        // The mod declares a dependency on "lib", which is not opened, and dependency_index maps
        // that id to position 0 in the list. DependencyStateIsAskedForTheCallingMod relies on
        // both.
        manifest.dependencies = {{"lib", {1, 0, 0, {}}, false}};
        manifest.dependency_index.try_emplace("lib", 0);
        // The lock spans closing and adding, so another holder of the mutex can't see the manager
        // between the two. Closing first puts the new mod at index 0 even when a test calls
        // open_mod repeatedly.
        std::lock_guard lock(vexil::mod_manager_mutex());
        vexil::mods::mod_manager().close_mods();
        vexil::mods::mod_manager().add_opened_mod(std::move(manifest), std::move(config), {0}, {}, {});
    }

    // Writes size() + 1 bytes, the last one zero: "on" takes three bytes. Tests that place text
    // near a limit must count that extra byte.
    void write_text(std::uint64_t address, const std::string& text) {
        for (std::size_t i = 0; i <= text.size(); ++i) {
            guest::write_u8(rdram, address + i, i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
        }
    }
    std::string text_at_r2() const { return vexil::mods::read_guest_text(rdram, ctx.r2); }

    // ASSERT_NE returns from this helper alone, not from the test. If the export is missing, the
    // registers keep their old values and the test runs on, so many tests put 0xDEAD in r2 before
    // expecting 0.
    void call(const char* name) {
        const vexil_host_function_t function = vexil::overlays::find_export(name);
        ASSERT_NE(function, nullptr) << name;
        function(rdram, &ctx);
    }
    // Exports of this kind take the calling mod's index as a third argument. The default 0 is the
    // mod that open_mod adds.
    void call_as_mod(const char* name, std::size_t mod = 0) {
        const vexil::overlays::ModIdFunction function = vexil::overlays::find_export_with_mod_id(name);
        ASSERT_NE(function, nullptr) << name;
        function(rdram, &ctx, mod);
    }
    // Calls an option getter with the option id as its argument.
    void get_option(const char* getter, const std::string& option) {
        // Each call overwrites the text at text_at and leaves r4 pointing to it. A test that put
        // something else in r4 has to set it again afterwards.
        write_text(text_at, option);
        ctx.r4 = sign_extend(static_cast<std::uint32_t>(text_at));
        call_as_mod(getter);
    }
    // A fragment's header takes the 16 bytes before its block, with the size in the word at offset
    // 8. For the block at 0x8100'00B0 the header starts at 0x8100'00A0 and the size is read from
    // 0x8100'00A8. It counts the header too.
    std::uint32_t fragment_size_at_r2() const { return guest::read_u32(rdram, ctx.r2 - 16 + 8); }

    // Arguments go in from r4 upward, and results come back in r2 or f0. Nothing resets it between
    // calls within a test, so old values carry over.
    vexil_context ctx{};
};

TEST_F(ModExports, AllocAndFreeHandOutAlignedGuestBlocksFromTheHeap) {
    // 100 bytes and the 16-byte header make 116, which is rounded up to a fragment of 128.
    ctx.r4 = 100;
    call("vexil_alloc");
    const std::uint64_t block = ctx.r2;
    EXPECT_EQ(block, sign_extend(0x8100'00B0u)) << "first block behind the heap's header";
    EXPECT_EQ(block % 16, 0u);
    EXPECT_EQ(fragment_size_at_r2(), 128u);

    ctx.r4 = 0xFFFF'FFFF'0000'0010ull; // only the low 32 bits are the size
    call("vexil_alloc");
    // The second block starts right behind the first fragment, so the distance is that fragment's
    // full 128 bytes, not the 100 asked for.
    EXPECT_EQ(ctx.r2 - block, 128u);

    ctx.r4 = 0x7000'0000u;
    call("vexil_alloc");
    EXPECT_EQ(ctx.r2, 0u) << "more than the heap holds";

    // The test compares the counter with its value before the loop, so it needs no assumption
    // about where the count starts.
    const std::uint64_t ignored = vexil::mods::mod_heap().ignored_frees();
    // The refused addresses are a low number, one near the top of the 32-bit range, one in guest
    // memory before the heap, and one inside a live block but not at its start. None of them may
    // disturb that block, which is freed properly afterwards.
    for (std::uint64_t address : {std::uint64_t{0}, std::uint64_t{0x1234}, std::uint64_t{0xFFFF'FFF0u},
                                  sign_extend(0x8000'1000u), block + 16}) {
        ctx.r4 = address;
        call("vexil_free");
    }
    EXPECT_EQ(vexil::mods::mod_heap().ignored_frees(), ignored + 4) << "0 is no block; the rest are refused";
    ctx.r4 = block;
    call("vexil_free");
    ctx.r4 = 100;
    call("vexil_alloc");
    EXPECT_EQ(ctx.r2, block) << "the freed block is taken again";
}

TEST_F(ModExports, InitHeapPrintsItsOffsetAndSizeFromTheAlignedStart) {
    // The start is rounded up to 16, the offset counts from 0x8000'0000, and the size reaches to
    // 0xA000'0000. So 0x8100'0001 becomes 0x8100'0010, with offset 0x0100'0010 and size
    // 0x2000'0000 - 0x0100'0010 = 0x1EFF'FFF0.
    const struct {
        std::uint32_t start;
        const char* line;
    } cases[] = {
        {0x8100'0000u, "Initializing vexil heap at offset 0x01000000 with size 0x1F000000\n"},
        {0x8100'0001u, "Initializing vexil heap at offset 0x01000010 with size 0x1EFFFFF0\n"},
        {0x8123'4568u, "Initializing vexil heap at offset 0x01234570 with size 0x1EDCBA90\n"},
        {0x9FFF'FF50u, "Initializing vexil heap at offset 0x1FFFFF50 with size 0x000000B0\n"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        // Each call replaces the heap made before it, including the one from SetUp. The start that
        // leaves too little room must stay last, because the checks after the loop look at the
        // state it leaves.
        vexil::mods::init_heap(rdram, c.start);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
    }
    EXPECT_FALSE(vexil::mods::mod_heap().ready()) << "176 bytes are too few for a heap";
    ctx.r4 = 16;
    call("vexil_alloc");
    EXPECT_EQ(ctx.r2, 0u);
}

TEST_F(ModExports, ConfigGettersConvertEachKindOfValue) {
    open_mod();
    // The u32 getter cuts numbers toward zero and sign-extends: -2.9 gives -2, held in r2 as
    // 0xFFFF'FFFF'FFFF'FFFE. A text option and an unknown id both read as 0.
    const struct {
        const char* option;
        std::uint64_t u32;
        double number;
    } cases[] = {
        {"pick", 3, 3.0}, {"up", 2, 2.9},    {"down", sign_extend(static_cast<std::uint32_t>(-2)), -2.9},
        {"on", 1, 1.0},   {"title", 0, 0.0}, {"missing", 0, 0.0},
    };
    for (const auto& c : cases) {
        ctx.r2 = 0xDEAD;
        get_option("vexil_get_config_u32", c.option);
        EXPECT_EQ(ctx.r2, c.u32) << c.option;
        get_option("vexil_get_config_double", c.option);
        EXPECT_EQ(ctx.f0.d, c.number) << c.option;
    }
    // An option of another kind is not turned into text. The result is address 0 instead of a
    // block.
    for (const char* not_text : {"on", "pick", "missing"}) {
        ctx.r2 = 0xDEAD;
        get_option("vexil_get_config_string", not_text);
        EXPECT_EQ(ctx.r2, 0u) << not_text;
    }
    // The string getter can return 0, so handing that 0 straight to the matching free must be
    // harmless.
    ctx.r4 = 0;
    call("vexil_free_config_string");
    // r4 was just set to 0, so it is pointed back at readable text before the call with index 5.
    ctx.r4 = sign_extend(static_cast<std::uint32_t>(text_at));
    ctx.r2 = 0xDEAD;
    call_as_mod("vexil_get_config_u32", 5);
    EXPECT_EQ(ctx.r2, 0u) << "a mod index past the opened mods";
}

TEST_F(ModExports, ConfigStringsArePlacedInTheHeapWithRoomForTheirZeroByte) {
    // The block column is the text length and its zero byte rounded up to 16: 15 characters give
    // 16, 16 give 32 and 40 give 48. With the 16-byte header these need 32, 48 and 64 bytes, so
    // the fragments are 32, 64 and 64.
    const struct {
        std::string text;
        std::uint32_t block;
    } cases[] = {{"", 16}, {"fifteen bytes!!", 16}, {"sixteen bytes!!!", 32}, {std::string(40, 'x'), 48}};
    for (const auto& c : cases) {
        // Reopening the mod changes the default text while the heap stays as it is, so every pass
        // has to free what it took.
        open_mod(c.text);
        get_option("vexil_get_config_string", "title");
        ASSERT_NE(ctx.r2, 0u) << c.text;
        EXPECT_EQ(ctx.r2 % 16, 0u);
        EXPECT_EQ(text_at_r2(), c.text);
        EXPECT_EQ(guest::read_u8(rdram, ctx.r2 + c.text.size()), 0u);
        // A block of 16 * floor(n / 16) + 16 bytes takes the smallest fragment holding it and its header.
        EXPECT_EQ(fragment_size_at_r2(), std::bit_ceil(c.block + 16)) << c.text;
        // The same address coming back shows that the free really returned the block. The second
        // copy is released with vexil_free, since a config string is an ordinary heap block.
        const std::uint64_t block = ctx.r2;
        ctx.r4 = block;
        call("vexil_free_config_string");
        get_option("vexil_get_config_string", "title");
        EXPECT_EQ(ctx.r2, block) << "freed and taken again";
        ctx.r4 = block;
        call("vexil_free");
    }
}

TEST_F(ModExports, OptionIdsFromModCodeAreReadOnlyInsideGuestMemory) {
    open_mod();
    // The first two lie below guest memory and the third is the first address past it. The fourth
    // is the last valid byte: it holds a nonzero character, so its text would have to continue
    // outside guest memory.
    const std::uint64_t bad[] = {0, 0x1000, 0xFFFF'FFFF'A000'0000ull, sign_extend(0x9FFF'FFFFu)};
    guest::write_u8(rdram, 0x9FFF'FFFFu, 'o');
    for (std::uint64_t address : bad) {
        ctx.r4 = address;
        ctx.r2 = 0xDEAD;
        call_as_mod("vexil_get_config_u32");
        EXPECT_EQ(ctx.r2, 0u) << std::hex << address;
    }
    // A text with no zero byte within 4 KiB reads as empty.
    std::string endless(vexil::mods::guest_text_limit, 'o');
    // The zero byte lands at offset guest_text_limit, one past the last byte examined, so the text
    // counts as endless.
    write_text(text_at, endless);
    // Replacing one letter with another leaves the text without a zero byte inside the limit, so
    // it still reads as empty.
    guest::write_u8(rdram, text_at + vexil::mods::guest_text_limit - 2, 'n');
    EXPECT_EQ(vexil::mods::read_guest_text(rdram, text_at), "");
    // With a limit of 4096, "on" fills offsets 4093 and 4094 and its zero byte takes 4095, the
    // last one examined. Read from the start, the text is therefore 4095 characters, the longest
    // accepted.
    write_text(text_at + vexil::mods::guest_text_limit - 3, "on");
    EXPECT_EQ(vexil::mods::read_guest_text(rdram, text_at + vexil::mods::guest_text_limit - 3), "on");
    EXPECT_EQ(vexil::mods::read_guest_text(rdram, text_at).size(), vexil::mods::guest_text_limit - 1);
}

TEST_F(ModExports, VersionWordsAreWrittenOnlyToAlignedGuestWords) {
    open_mod();
    const std::uint64_t words = sign_extend(0x8050'0000u);
    // r4, r5 and r6 are the addresses that receive the three numbers of version 1.2.3. The "-beta"
    // suffix has no word of its own.
    ctx.r4 = words;
    ctx.r5 = words + 4;
    ctx.r6 = words + 8;
    call_as_mod("vexil_get_mod_version");
    EXPECT_EQ(guest::read_u32(rdram, words), 1u);
    EXPECT_EQ(guest::read_u32(rdram, words + 4), 2u);
    EXPECT_EQ(guest::read_u32(rdram, words + 8), 3u);

    // Each set has one bad address: misaligned, below guest memory, just past its end, or
    // misaligned at the very end. Two sets have it last and one in the middle, so all three must
    // be checked before the first write.
    const std::uint64_t refused[][3] = {{words + 16, words + 20, words + 26},
                                        {words + 16, 0x10, words + 24},
                                        {words + 16, words + 20, sign_extend(0xA000'0000u)},
                                        {words + 16, words + 20, sign_extend(0x9FFF'FFFEu)}};
    for (const auto& set : refused) {
        // Clears the 16 bytes holding the valid targets of every set, so a partial write would
        // show up as a nonzero value.
        guest::write_u64(rdram, words + 16, 0);
        guest::write_u64(rdram, words + 24, 0);
        ctx.r4 = set[0];
        ctx.r5 = set[1];
        ctx.r6 = set[2];
        call_as_mod("vexil_get_mod_version");
        EXPECT_EQ(guest::read_u64(rdram, words + 16), 0u) << "nothing written when one word is bad";
        EXPECT_EQ(guest::read_u64(rdram, words + 24), 0u);
    }
}

TEST_F(ModExports, DependencyStateIsAskedForTheCallingMod) {
    open_mod();
    const struct {
        const char* id;
        std::uint64_t status;
    } cases[] = {{"lib", 2}, {"m", 1}, {"", 1}};
    // "lib" is declared but not opened and gives 2. An id the calling mod doesn't declare gives 1,
    // even when it is the mod's own.
    for (const auto& c : cases) {
        get_option("vexil_is_dependency_met", c.id);
        EXPECT_EQ(ctx.r2, c.status) << c.id;
    }
}

TEST_F(ModExports, PathsAreHandedOverAbsoluteInUtf8) {
    zanth_test::TempFolder folder;
    // The accented letter takes more than one byte in UTF-8, so a conversion that handles plain
    // ASCII alone would not give back the same path.
    vexil::set_config_folder(folder.path() / "réglages");
    open_mod();
    call("vexil_get_mod_folder_path");
    EXPECT_EQ(text_at_r2(), (folder.path() / "réglages" / "mods").string());
    call_as_mod("vexil_get_mod_file_path");
    // The manifest's relative path is completed from the current directory, not from the config
    // folder set above.
    EXPECT_EQ(text_at_r2(), (std::filesystem::current_path() / "mods/m.nrm").string());
    ctx.r2 = 0xDEAD;
    call_as_mod("vexil_get_mod_file_path", 9);
    EXPECT_EQ(ctx.r2, 0u) << "no mod at that index, no path";
    // The config folder is a process-wide setting and would otherwise still name the temporary
    // folder in later tests.
    vexil::set_config_folder({});
}

// Any name that is one file name moves the save file, and the mod is told by r2 whether it moved.
TEST_F(ModExports, TheSaveFileMovesIntoTheModsFolderForAnyFileName) {
    zanth_test::TempFolder folder;
    // Saving must be started before a mod can move the save file, and stop_saves at the end of the
    // test ends it.
    vexil::init_saves(folder.path(), "game", vexil::SaveType::Sram);
    open_mod();
    // Set once for all calls below, since each name is written to the same address.
    ctx.r4 = sign_extend(static_cast<std::uint32_t>(text_at));
    // "a..b" contains two dots but doesn't name the parent folder. The longest name, 246
    // characters, makes 255 with the nine of ".bin.temp", while 247 would make 256.
    for (const std::string& name :
         {std::string("slot one"), std::string("a..b"), std::string(100, 'n'), std::string(246, 'n')}) {
        write_text(text_at, name);
        ctx.r2 = 0xDEAD;
        call_as_mod("vexil_change_save_file");
        EXPECT_EQ(ctx.r2, 1u) << name;
        EXPECT_EQ(vexil::get_save_file_path(), folder.path() / "m" / (name + ".bin")) << name;
    }
    call("vexil_get_save_file_path");
    EXPECT_EQ(text_at_r2(), (folder.path() / "m" / (std::string(246, 'n') + ".bin")).string());

    // Returns to a known file first, so each refusal below can be checked to leave the path
    // unchanged.
    write_text(text_at, "slot one");
    call_as_mod("vexil_change_save_file");
    // "<name>.bin.temp" must still be one file name.
    for (const std::string& name :
         {std::string("../up"), std::string("a/b"), std::string("a\\b"), std::string(".."), std::string(),
          std::string("a\x1b[2Jb"), std::string(247, 'n')}) {
        write_text(text_at, name);
        ctx.r2 = 0xDEAD;
        testing::internal::CaptureStderr();
        call_as_mod("vexil_change_save_file");
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(ctx.r2, 0u) << name;
        EXPECT_EQ(vexil::get_save_file_path(), folder.path() / "m" / "slot one.bin") << name;
    }
    vexil::stop_saves();
}

} // namespace mod_exports_test
