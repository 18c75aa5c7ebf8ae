// Sections of the game library: loading and unloading by guest address, `section_addresses`, the
// function map behind get_function, overlays, lookups for the mod system and a damaged table.
#include "runtime/function_lookup.h"
#include "runtime/guest_memory.h"
#include "runtime/host_table.h"
#include "runtime/manual_patch_symbols.h"
#include "runtime/mod_exports.h"
#include "runtime/overlays.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace sections_test {

using namespace vexil;

// Distinct bodies keep the linker from folding them into one address.
template <int N> void translated(std::uint8_t*, vexil_context* ctx) {
    // The tests compare the addresses of these functions and never call them, so the stored value
    // matters only in that it differs for each N.
    ctx->r2 = N;
}

// Each record holds a function, its offset within the section and its size: translated<2> starts
// at 0x8000'0440 when S0 is loaded at 0x8000'0400.
const vexil_function_record s0_functions[] = {{&translated<1>, 0x0, 0x40}, {&translated<2>, 0x40, 0x20}};
const vexil_function_record s1_functions[] = {{&translated<3>, 0x10, 0x10}};
const vexil_function_record s2_functions[] = {{&translated<4>, 0x0, 0x10}};
const vexil_function_record s3_functions[] = {{&translated<5>, 0x0, 0x8}, {&translated<6>, 0x8, 0x8}};
const vexil_function_record s4_functions[] = {{&translated<7>, 0x0, 0x8}};

// Sorted by rom: S0 (0), S1 (1), S4 (2), S2 (3), S3 (4).
constexpr std::size_t s0 = 0, s1 = 1, s4 = 2, s2 = 3, s3 = 4;

// Registers the same five sections before each test and takes them out of the runtime afterwards.
// Two numberings are in play: a position is a section's index after sorting by rom, while a slot
// is the number in the last field of its record. S2, for example, has position 3 and slot 2.
class Sections : public ::testing::Test {
protected:
    void SetUp() override {
        // Out of order on purpose: init_sections sorts them by rom.
        records = {
            {0x20'0000, 0x8040'0000u, 0x1'0000, 0, s3_functions, 2, nullptr, 0, 3}, // overlay 0
            {0x2000, 0x8000'1400u, 0x200, 0, s1_functions, 1, &relocation, 4, 1},
            {0x1000, 0x8000'0400u, 0x100, 0, s0_functions, 2, nullptr, 0, 0},
            {0x10'0F80, 0x8030'0000u, 0x100, 0, s4_functions, 1, nullptr, 0, 4}, // crosses the 1 MiB end
            {0x10'1000, 0x8020'0000u, 0x10, 0, s2_functions, 1, nullptr, 0, 2},
        };
        // Overlays name positions in the sorted table, so overlay 0 refers to S3 as 4 although its
        // record is listed first above.
        overlay_positions = {s3};
        overlays::register_sections({records.data(), records.size(), records.size()},
                                    {overlay_positions.data(), overlay_positions.size()});
        overlays::init_sections();
    }
    // The runtime keeps the registered tables by reference: they go with the fixture, so the runtime is
    // left with empty ones, no patch data and an empty function map.
    void TearDown() override {
        // Unloading comes first, while the fixture's records are still registered. The range takes
        // in every address the tests load at, so it cuts no section in two.
        overlays::unload_sections(0, 0xFFFF'FFFFu);
        overlays::register_patch_data(nullptr, 0, nullptr, 0);
        overlays::register_sections({}, {});
        overlays::init_sections();
    }

    // The argument is a slot number, not a position: slot(3) is S3's, while slot(s3) would read
    // slot 4, which belongs to S4.
    std::uint32_t slot(std::size_t index) const { return overlays::section_addresses()[index]; }

    int relocation = 0;
    // Static because the static patch_sections table stores its address: that table is filled
    // once, while a fixture object lasts for one test.
    static inline int relocation_marker = 0;
    // The runtime holds data() of this vector, so it must not grow after SetUp has registered it.
    // init_sections reorders its elements in place.
    std::vector<vexil_section_record> records;
    std::vector<std::uint32_t> overlay_positions;
};

TEST_F(Sections, InitSortsByRomAndPointsEverySlotHome) {
    ASSERT_EQ(overlays::section_address_count(), 5u);
    EXPECT_EQ(records[s0].rom, 0x1000u);
    EXPECT_EQ(records[s3].rom, 0x20'0000u);
    EXPECT_EQ(slot(0), 0x8000'0400u);
    EXPECT_EQ(slot(3), 0x8040'0000u);
    EXPECT_EQ(overlays::get_section_rom_map().at(0x10'1000), s2);
    EXPECT_EQ(overlays::get_section_ram(s1), 0x8000'1400u);
    EXPECT_EQ(overlays::get_section_relocs(s1), (std::pair<const void*, std::uint64_t>{&relocation, 4}));
    EXPECT_EQ(overlays::get_section_relocs(9), (std::pair<const void*, std::uint64_t>{nullptr, 0}));
}

// The range covers rom [0x1000, 0x10'1000), and a section lands at the target address plus its
// distance from the start of the range: S1 goes to 0x8000'0400 + (0x2000 - 0x1000) = 0x8000'1400.
// S4 ends at 0x10'1080, 0x80 too far, and S2 starts exactly at the end.
TEST_F(Sections, LoadSectionsPlacesEverySectionLyingWhollyInsideTheRange) {
    overlays::load_sections(0x1000, 0x8000'0400u, 0x10'0000);
    EXPECT_EQ(get_function(static_cast<std::int32_t>(0x8000'0400u)), &translated<1>);
    EXPECT_EQ(get_function(static_cast<std::int32_t>(0x8000'0440u)), &translated<2>);
    EXPECT_EQ(get_function(static_cast<std::int32_t>(0x8000'0400u + 0x1000 + 0x10)), &translated<3>);
    EXPECT_EQ(slot(0), 0x8000'0400u);
    EXPECT_EQ(slot(1), 0x8000'1400u);
    // S4 ends past the range, and S2 lies after it: neither is loaded.
    EXPECT_EQ(slot(4), 0x8030'0000u);
    EXPECT_EQ(slot(2), 0x8020'0000u);

    // The same sections elsewhere: the map and the slots follow, and the host table reaches the map.
    overlays::unload_sections(0x8000'0000u, 0x10'0000);
    overlays::load_sections(0x1000, 0x8050'0000u, 0x10'0000);
    EXPECT_EQ(slot(1), 0x8050'1000u);
    EXPECT_EQ(host_function_table().get_function(static_cast<std::int32_t>(0x8050'1010u)), &translated<3>);
}

// The range to unload is [0x8010'0000, 0x8020'0000). S3 starts at its end and S2 ends at its
// start, so neither shares a byte with it; a comparison that took equal bounds for an overlap
// would break this test.
TEST_F(Sections, UnloadingLeavesSectionsThatOnlyTouchTheRange) {
    overlays::load_section(s3, 0x8020'0000u); // [0x80200000, 0x80210000)
    overlays::load_section(s2, 0x800F'FFF0u); // [0x800FFFF0, 0x80100000)
    overlays::unload_sections(0x8010'0000u, 0x10'0000);
    EXPECT_EQ(get_function(static_cast<std::int32_t>(0x8020'0008u)), &translated<6>);
    EXPECT_EQ(get_function(static_cast<std::int32_t>(0x800F'FFF0u)), &translated<4>);
    EXPECT_EQ(slot(3), 0x8020'0000u);
}

TEST_F(Sections, UnloadingRemovesTheFunctionsAndPutsTheHomeAddressBack) {
    // In the threadsafe style the child process runs the test again from its start up to the
    // EXPECT_EXIT statement, so SetUp and the earlier loads have happened there too. The parent's
    // own state stays as it was.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    overlays::load_section(s3, 0x8060'0000u);
    ASSERT_EQ(slot(3), 0x8060'0000u);
    overlays::unload_sections(0x8060'0000u, 0x1'0000);
    EXPECT_EQ(slot(3), 0x8040'0000u);
    EXPECT_EXIT(get_function(static_cast<std::int32_t>(0x8060'0000u)), testing::ExitedWithCode(1),
                "^Failed to find function at 0x80600000\n$");
}

// The range ends at 0x8010'0000 + 0xF'8000 = 0x801F'8000, halfway through S3, which is therefore
// neither inside it nor clear of it.
TEST_F(Sections, APartialUnloadEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    overlays::load_section(s3, 0x801F'0000u); // [0x801F0000, 0x80200000)
    EXPECT_EXIT(
        overlays::unload_sections(0x8010'0000u, 0xF'8000), testing::ExitedWithCode(1),
        "^Cannot partially unload section\n  rom: 0x00200000 size: 0x00010000 loaded_addr: 0x801F0000\n  "
        "unloaded_ram: 0x80100000 unloaded_size : 0x000F8000\n$");
}

// Overlay 0 is S3. A second load with no unload between has to drop the functions at the old place
// as well as add the new ones, or 0x8050'0008 would still resolve.
TEST_F(Sections, OverlaysLoadByNumberAndMoveWhenLoadedElsewhere) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    overlays::load_overlay(0, 0x8050'0000u);
    EXPECT_EQ(slot(3), 0x8050'0000u);
    overlays::load_overlay(0, 0x8058'0000u);
    EXPECT_EQ(slot(3), 0x8058'0000u);
    EXPECT_EQ(get_function(static_cast<std::int32_t>(0x8058'0008u)), &translated<6>);
    EXPECT_EXIT(get_function(static_cast<std::int32_t>(0x8050'0008u)), testing::ExitedWithCode(1),
                "Failed to find function at 0x80500008");
    overlays::unload_overlay(0);
    EXPECT_EQ(slot(3), 0x8040'0000u);
    overlays::unload_overlay(0); // not loaded: nothing happens
    EXPECT_EQ(slot(3), 0x8040'0000u);
}

TEST_F(Sections, LookupsForTheModSystem) {
    vexil_function_record found{};
    EXPECT_TRUE(overlays::find_section_function(s0, 0x40, found));
    EXPECT_EQ(found.function, &translated<2>);
    EXPECT_EQ(found.size, 0x20u);
    // An offset must be the start of a function: 0x20 lies inside translated<1>, which covers
    // [0x0, 0x40), and finds nothing.
    EXPECT_FALSE(overlays::find_section_function(s0, 0x20, found));
    EXPECT_FALSE(overlays::find_section_function(s0, 0x100, found)) << "offset past the section";
    EXPECT_FALSE(overlays::find_section_function(9, 0, found));
    // The address is counted from the section's home address: 0x8000'1410 - 0x8000'1400 = 0x10,
    // the offset of translated<3>. No load is needed first, but the rom must be the section's
    // exact start, so 0x2004 fails.
    EXPECT_EQ(overlays::get_function_by_section_rom(0x2000, 0x8000'1410u), &translated<3>);
    EXPECT_EQ(overlays::get_function_by_section_rom(0x2004, 0x8000'1410u), nullptr);

    // Entries in the function map replace each other.
    overlays::set_function_at(0x8070'0000u, &translated<8>);
    overlays::set_function_at(0x8070'0000u, &translated<9>);
    EXPECT_EQ(get_function(static_cast<std::int32_t>(0x8070'0000u)), &translated<9>);

    const overlays::ManualPatchSymbol symbols[] = {
        {0x8F00'0010u, &translated<10>}, {0x9000'0000u, &translated<11>}, {0, nullptr}};
    overlays::register_manual_patch_symbols(symbols);
    EXPECT_EQ(overlays::get_function_in_section(0xFFFE, 0x8F00'0010u), &translated<10>);
    // For section 0xFFFE the second argument is a full address looked up among the manual symbols,
    // whereas for S0 below it is an offset. Being listed is not enough: 0x9000'0000 is in the
    // table and still not found.
    EXPECT_EQ(overlays::get_function_in_section(0xFFFE, 0x9000'0000u), nullptr);
    EXPECT_EQ(overlays::get_function_in_section(0xFFFD, 0x8F00'0010u), nullptr);
    EXPECT_EQ(overlays::get_function_in_section(s0, 0), &translated<1>);
}

TEST_F(Sections, PatchSectionsAndPatchData) {
    static std::uint8_t* const rdram = reserve_guest_memory();
    ASSERT_NE(rdram, nullptr);
    // One patch function is also a base function (S0's first): that base function counts as patched.
    static const vexil_function_record patch_functions[] = {{&translated<20>, 0x0, 0x8},
                                                            {&translated<1>, 0x8, 0x8}};
    static const vexil_section_record patch_sections[] = {
        {0x40'0000, 0x8070'0000u, 0x10, 0, patch_functions, 2, &relocation_marker, 1, 0},
        {0x40'0000, 0x8071'0000u, 0x10, 0, nullptr, 0, nullptr, 0, 1},
    };
    const std::uint8_t bytes[] = {1, 2, 3, 4, 5, 6};
    overlays::register_patch_data(bytes, sizeof bytes, patch_sections, 2);
    // This has to follow register_patch_data: afterwards the patch functions are found at their
    // sections' home addresses without any load call.
    overlays::init_sections();

    EXPECT_EQ(get_function(static_cast<std::int32_t>(0x8070'0000u)), &translated<20>);
    EXPECT_EQ(get_function(static_cast<std::int32_t>(0x8070'0008u)), &translated<1>);
    EXPECT_EQ(overlays::get_patch_section_map().at(0x40'0000), 0u) << "the first position wins";
    EXPECT_EQ(overlays::get_patch_section_ram(1), 0x8071'0000u);
    EXPECT_EQ(overlays::get_patch_section_rom(0), 0x40'0000u);
    // Only positions 0 and 1 exist. These getters answer a bad position with 0xFFFF'FFFF, where
    // load_section ends the process.
    EXPECT_EQ(overlays::get_patch_section_ram(2), 0xFFFF'FFFFu);
    EXPECT_EQ(overlays::get_patch_section_rom(2), 0xFFFF'FFFFu);
    ASSERT_NE(overlays::get_patch_function(0, 1), nullptr);
    EXPECT_EQ(overlays::get_patch_function(0, 1)->function, &translated<1>);
    EXPECT_EQ(overlays::get_patch_function(0, 2), nullptr);
    EXPECT_EQ(overlays::get_patch_function(1, 0), nullptr);
    vexil_function_record found{};
    EXPECT_TRUE(overlays::find_patch_section_function(0, 0x8, found));
    EXPECT_FALSE(overlays::find_patch_section_function(0, 0x4, found));
    EXPECT_EQ(overlays::get_patch_section_relocs(0),
              (std::pair<const void*, std::uint64_t>{&relocation_marker, 1}));
    EXPECT_EQ(overlays::get_patch_section_relocs(5), (std::pair<const void*, std::uint64_t>{nullptr, 0}));

    const auto patched = overlays::get_patched_base_functions();
    // translated<20> belongs to no base section, so only translated<1> is reported, along with its
    // place among the patches: section 0, function 1.
    ASSERT_EQ(patched.size(), 1u);
    EXPECT_EQ(patched.at(&translated<1>).position, 0u);
    EXPECT_EQ(patched.at(&translated<1>).function_number, 1u);

    overlays::write_patch_data(rdram, 0x8080'1000u);
    for (std::uint32_t i = 0; i < sizeof bytes; ++i)
        EXPECT_EQ(guest::read_u8(rdram, 0x8080'1000u + i), bytes[i]);
    EXPECT_EQ(overlays::get_patch_data().size(), sizeof bytes);

    // No function starts at 0x8070'0004, which is inside translated<20>. Such an export is
    // reported on standard error and left out, and the process goes on. The null name ends the
    // list.
    const overlays::PatchExport patch_exports[] = {
        {"patch_export_found", 0x8070'0000u}, {"patch_export_missing", 0x8070'0004u}, {nullptr, 0}};
    testing::internal::CaptureStderr();
    overlays::register_patch_exports(patch_exports);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("patch_export_missing"), std::string::npos);
    EXPECT_EQ(overlays::find_export("patch_export_found"), &translated<20>);
    EXPECT_EQ(overlays::find_export("patch_export_missing"), nullptr);
    // `bytes` is local to this body, so its registration is withdrawn before it goes out of scope.
    overlays::register_patch_data(nullptr, 0, nullptr, 0);
}

// The address alone makes two entries duplicates, even with different functions. Compare
// set_function_at, where the later entry replaces the earlier one, and add_export, where the first
// is kept.
TEST(ManualPatchSymbolsDeathTest, AnAddressGivenTwiceEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const overlays::ManualPatchSymbol symbols[] = {
        {0x8F00'0020u, &translated<1>}, {0x8F00'0020u, &translated<2>}, {0, nullptr}};
    EXPECT_EXIT(
        overlays::register_manual_patch_symbols(symbols), testing::ExitedWithCode(1),
        "^Duplicate manual patch symbol address \\(syms.ld\\)!\nExiting with exit status '1'\\. Function "
        "vexil::overlays::register_manual_patch_symbols");
}

TEST(ModExports, TheFirstEntryOfANameWins) {
    overlays::add_export("export_test", &translated<1>);
    overlays::add_export("export_test", &translated<2>);
    EXPECT_EQ(overlays::find_export("export_test"), &translated<1>);
    EXPECT_EQ(overlays::find_export("export_other"), nullptr);

    const overlays::ModIdFunction first = [](std::uint8_t*, vexil_context* ctx, std::size_t) { ctx->r2 = 1; };
    const overlays::ModIdFunction second = [](std::uint8_t*, vexil_context* ctx, std::size_t) {
        ctx->r2 = 2;
    };
    // These exports are kept apart from the plain ones: "export_test" already stands for
    // translated<1> there, yet here the same name yields `first`.
    overlays::add_export_with_mod_id("export_test", first);
    overlays::add_export_with_mod_id("export_test", second);
    EXPECT_EQ(overlays::find_export_with_mod_id("export_test"), first);
    EXPECT_EQ(overlays::find_export_with_mod_id("export_other"), nullptr);

    // Holds only while no base events have been registered in this process, so a test that
    // registers some must not run before this one.
    EXPECT_EQ(overlays::get_base_event_index(), 0u);
    const char* const events[] = {"on_init", "on_frame", "on_init", nullptr};
    overlays::register_base_events(events);
    // A repeated name keeps its first index, 0, but the repeat still uses up number 2, which is
    // why the next free index is 3.
    EXPECT_EQ(overlays::find_base_event("on_init"), 0);
    EXPECT_EQ(overlays::find_base_event("on_frame"), 1);
    EXPECT_EQ(overlays::find_base_event("on_quit"), -1);
    EXPECT_EQ(overlays::get_base_event_index(), 3u) << "mods' own events start after every listed name";
}

// Records and overlay numbers come from a separately built library: a damaged one must end the process
// with status 1 before anything is written out of bounds.
TEST(SectionsDeathTest, ADamagedTableEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Not const, since init_sections sorts the registered table in place.
    static vexil_section_record records[] = {
        {0x1000, 0x8000'0400u, 0x100, 0, s0_functions, 2, nullptr, 0, 0},
        {0x2000, 0x8000'1400u, 0x200, 0, s1_functions, 1, nullptr, 0, 2},
    };
    static const std::uint32_t good_overlays[] = {1};
    static const std::uint32_t bad_overlays[] = {0, 2};

    // Slot numbers must be below the slot count, so 2 fails with two slots; the next three cases
    // pass three slots to get beyond this check. The outer parentheses keep the commas inside the
    // braces from splitting the macro's arguments. Each table is registered in the child process
    // only.
    EXPECT_EXIT(
        (overlays::register_sections({records, 2, 2}, {good_overlays, 1}), overlays::init_sections()),
        testing::ExitedWithCode(1),
        "^The game library is damaged: the section at ROM 0x00002000 names slot 2 of 2\\.\nExiting with "
        "exit status '1'\\. Function vexil::overlays::init_sections");
    EXPECT_EXIT((overlays::register_sections({records, 2, 3}, {bad_overlays, 2}), overlays::init_sections()),
                testing::ExitedWithCode(1), "overlay 1 names section position 2 of 2\\.");
    EXPECT_EXIT((overlays::register_sections({records, 2, 3}, {good_overlays, 1}), overlays::init_sections(),
                 overlays::load_overlay(1, 0x8010'0000u)),
                testing::ExitedWithCode(1), "overlay 1 is outside its table of 1 overlays\\.");
    EXPECT_EXIT((overlays::register_sections({records, 2, 3}, {good_overlays, 1}), overlays::init_sections(),
                 overlays::load_section(2, 0x8010'0000u)),
                testing::ExitedWithCode(1), "section position 2 is outside its table of 2 sections\\.");
    // A missing table is an error only together with a count: TearDown registers an empty one with
    // no records, and that is accepted.
    EXPECT_EXIT((overlays::register_sections({nullptr, 3, 3}, {}), overlays::init_sections()),
                testing::ExitedWithCode(1), "the section table is missing\\.");
}

} // namespace sections_test
