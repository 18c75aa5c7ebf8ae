// Loading mods over a small base game: the three steps of a code mod (placement of its sections with
// their data relocations, events and hook slots; the code handle of an offline-translated mod; linking
// of imports, callbacks and replacements with their refusals), and the whole load at game start with
// its phases, its ROM patch, the failures it gathers and the undo of it all.
#include "mods/mod_events.h"
#include "mods/mod_hooks.h"
#include "mods/mod_manager.h"
#include "platform/library.h"
#include "runtime/cartridge_image.h"
#include "runtime/function_lookup.h"
#include "runtime/game_registry.h"
#include "runtime/guest_memory.h"
#include "runtime/mod_exports.h"
#include "runtime/version.h"
#include "tests/mods/base_sections.h"
#include "tests/mods/bps_writer.h"
#include "tests/mods/mod_code_kit.h"
#include "tests/translator/mips_encode.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace mod_code_loading_test {

namespace fs = std::filesystem;
using vexil::mods::CodeModLoadError;
using vexil::mods::ModManager;

// Where the tests place their first mod. As a signed 32-bit number this address is negative, which
// is why it is cast to std::int32_t before a lookup with get_function.
constexpr std::uint32_t load_address = 0x8100'0000u;

// Runs a function with null guest memory and zeroed registers and returns r2, the MIPS result
// register v0. It suits functions that touch registers alone; code that loads, stores or uses the
// stack needs LiveMods::call_with.
std::uint64_t call(vexil_host_function_t function) {
    vexil_context ctx{};
    function(nullptr, &ctx);
    return ctx.r2;
}

// Writes big-endian, the byte order of the game's code: 0x80000014 becomes 80 00 00 14. The caller
// must leave four bytes from `at` on, as nothing here checks the size.
void put_word(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

// The result carries the mod's number, so a test can see which number the import's stub passed:
// mod 0 gives 1000, mod 3 gives 1003.
void mod_id_export(std::uint8_t*, vexil_context* ctx, std::size_t mod_number) {
    ctx->r2 = 1000 + mod_number;
}

// Takes no mod number, so an import of it needs no stub between; the offline test compares the
// bound pointer with this very address.
void plain_export(std::uint8_t*, vexil_context* ctx) {
    ctx->r2 = 77;
}

// The result depends on a0, so it shows that the import ran and also what a0 held when the jump
// arrived, including a change made in the jump's delay slot.
void successor_export(std::uint8_t*, vexil_context* ctx) {
    ctx->r2 = ctx->r4 + 1;
}

// Holds what a load needs: guest memory, the base game's sections, a folder for packages and a
// manager. Tests that take the steps by hand go in a fixed order: open() makes the record, place()
// puts its sections into guest memory and counts events and hook slots,
// size_event_and_hook_tables() makes room for them, then come create_mod_code_handle and link_mod.
// LoadAtGameStart builds on this and has load_mods do the steps after open().
class ModCodeLoading : public testing::Test {
public:
    void SetUp() override {
        rdram_ = vexil::reserve_guest_memory();
        ASSERT_NE(rdram_, nullptr);
        mod_test::register_base_sections();
        // The process id and the test's name keep tests that run at the same time out of each
        // other's folders.
        folder_ = fs::temp_directory_path() / ("mod_code_loading_" + std::to_string(getpid()) + "_" +
                                               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder_);
        // The game registered here is the one that open() means by game index 0.
        manager_.register_game("zanth1");
    }
    void TearDown() override {
        // Unloading comes first, because it restores entries of base functions and so must run
        // while the base sections and the guest memory are still there.
        manager_.unload_mods();
        mod_test::clear_base_sections();
        vexil::release_guest_memory(rdram_);
        fs::remove_all(folder_);
    }

    // Opens a mod of `context` and `binary` under `file_name` in the test's folder and marks it loaded;
    // its opened index.
    std::size_t open(const std::string& mod_id, const std::string& file_name, const N64Vexil::Context& context,
                     std::vector<std::uint8_t> binary,
                     std::vector<vexil::mods::Dependency> dependencies = {}, bool loaded = true,
                     std::map<std::string, std::vector<std::uint8_t>> extra_files = {}) {
        std::map<std::string, std::vector<std::uint8_t>> files = mod_test::code_files(context, std::move(binary));
        std::vector<std::size_t> content = {manager_.code_content_type()};
        // A context without sections stands for a mod without code. Its two code files are dropped
        // again and it is not marked as code, so a mod can consist of a patch alone.
        if (context.sections.empty()) {
            files.clear();
            content.clear();
        }
        // Added after the code files, so an extra file of the same name takes the place of a
        // generated one. A patch.bps also marks the mod as one that patches the ROM.
        for (auto& [name, bytes] : extra_files) {
            if (name == "patch.bps") content.push_back(manager_.rom_patch_content_type());
            files[name] = std::move(bytes);
        }
        vexil::mods::ModManifest manifest = mod_test::code_manifest(mod_id, folder_ / file_name, std::move(files));
        for (const vexil::mods::Dependency& dependency : dependencies) {
            // The index is the dependency's position in the list, so it is taken from the size
            // before the push: the first one gets 0.
            manifest.dependency_index.emplace(dependency.mod_id, manifest.dependencies.size());
            manifest.dependencies.push_back(dependency);
        }
        // The record takes the manifest over, so everything that has to be in it is filled in
        // above. Tests that change it later go through opened_mod().
        manager_.add_opened_mod(std::move(manifest), {}, {0}, std::move(content), {});
        if (loaded) manager_.add_loaded_mod(mod_id);
        // The new mod is the last one opened, so its index is the count less one. The tests use
        // this index as the mod's number when they link it.
        return manager_.opened_mod_count() - 1;
    }

    // Places the mod at `address`; the bytes it used.
    std::uint32_t place(std::size_t index, std::uint32_t address = load_address) {
        std::uint32_t used = 0;
        std::string detail;
        // EXPECT and not ASSERT, since a googletest ASSERT returns without a value and cannot
        // stand in a function that returns one. After a failure the caller goes on with whatever
        // `used` then holds.
        EXPECT_EQ(manager_.load_mod_code(rdram_, vexil::overlays::get_section_rom_map(), manager_.opened_mod(index),
                                         address, true, used, detail),
                  CodeModLoadError::Good)
            << detail;
        return used;
    }

    // The offline library `source` copied beside the package as "<stem>.offline.so".
    void library_beside(const std::string& stem, const char* source) {
        // copy_file throws when the target is there already, so a stem can be used once per
        // folder. The stem has to match the package's name up to ".offline".
        fs::copy_file(source, folder_ / (stem + ".offline." + zanth::platform::library_extension()));
    }

    std::uint8_t* rdram_ = nullptr;
    fs::path folder_;
    ModManager manager_;
};

TEST_F(ModCodeLoading, SectionsArePlacedOneAfterTheOtherAndTheirWordsRelocated) {
    N64Vexil::Context context;
    // Sections 0 and 1 touch each other in the file and in their original addresses, but not once
    // they are placed. A word that was merely copied would therefore point to the wrong place.
    mod_test::add_section(context, 0x00, 0x8000'0000u, 0x10);
    mod_test::add_section(context, 0x10, 0x8000'0010u, 0x21);
    // A fixed section: it keeps its address 0x80700000 and takes no part in the size that place()
    // returns. In the file it starts at 0x34 and ends at 0x3C, the size of `binary`.
    mod_test::add_section(context, 0x34, 0x8070'0000u, 0x8, 0, true);
    mod_test::add_function(context, 0, 0x8000'0000u, 2);
    using N64Vexil::reloc_mips_32;
    context.sections[0].relocs = {{.address = 0x8000'0008u, .target_section = 1, .type = reloc_mips_32},
                                  {.address = 0x8000'000Cu, .target_section = 2, .type = reloc_mips_32}};
    context.sections[1].relocs = {{.address = 0x8000'0010u, .target_section = 0, .type = reloc_mips_32}};
    context.add_event("first");
    context.add_event("second");
    // The last value tells an entry hook (0) from a return hook (1). The first two name the same
    // point and share a slot, so three hooks make two slots, numbered in order of appearance.
    context.hooks = {{0, mod_test::base_rom_a, mod_test::base_ram_a, 0},
                     {0, mod_test::base_rom_a, mod_test::base_ram_a, 0},
                     {0, mod_test::base_rom_a, mod_test::base_ram_a, 1}};
    std::vector<std::uint8_t> binary(0x3C);
    // Each byte holds its own offset, so a byte read back from guest memory tells where in the
    // file it came from.
    for (std::size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<std::uint8_t>(i);
    // The three words hold original addresses, each four bytes into the section that its
    // relocation targets. Loading must keep that distance and change the section's start.
    put_word(binary, 0x08, 0x8000'0014u);
    put_word(binary, 0x0C, 0x8070'0004u);
    put_word(binary, 0x10, 0x8000'0004u);
    const std::size_t mod = open("placed", "placed.nrm", context, binary);

    // The manager may count events from before this mod, so the test compares the difference and
    // not the total.
    const std::uint64_t events_before = manager_.num_events();
    EXPECT_EQ(place(mod), 0x840u) << "0x431 rounded up to 0x440, plus 1024";
    const vexil::mods::ModHandle& record = manager_.opened_mod(mod);
    // Section 0 ends at 0x10, and 1024 bytes are left free after it, so section 1 starts at 0x410.
    // With its 0x21 bytes it ends at 0x431.
    EXPECT_EQ(record.section_load_addresses,
              (std::vector<std::int32_t>{static_cast<std::int32_t>(load_address),
                                         static_cast<std::int32_t>(load_address + 0x410),
                                         static_cast<std::int32_t>(0x8070'0000u)}));
    using vexil::guest::read_u8;
    using vexil::guest::read_u32;
    EXPECT_EQ(read_u8(rdram_, load_address + 1), 0x01);
    EXPECT_EQ(read_u8(rdram_, load_address + 0x410 + 0x20), 0x30) << "the last byte of the second section";
    // The word was 0x80000014, four bytes into section 1. That section moved from 0x80000010 to
    // load_address + 0x410, so the word becomes load_address + 0x414.
    EXPECT_EQ(read_u32(rdram_, load_address + 8), load_address + 0x414);
    EXPECT_EQ(read_u32(rdram_, load_address + 0xC), 0x8070'0004u) << "a fixed section does not move";
    EXPECT_EQ(read_u32(rdram_, load_address + 0x410), load_address + 4);
    EXPECT_EQ(manager_.num_events(), events_before + 2);
    EXPECT_EQ(manager_.hook_slot_indices().size(), 2u) << "one slot per point; entry and return apart";
    EXPECT_EQ((manager_.hook_slot_indices().at({mod_test::base_rom_a, mod_test::base_ram_a, true})), 1u);
    EXPECT_EQ(record.translator_context->rom, binary) << "the section file follows into the context";

    N64Vexil::Context second;
    mod_test::add_section(second, 0, 0x8000'0000u, 0x4, 0x10);
    const std::size_t next = open("next", "next.nrm", second, std::vector<std::uint8_t>(4, 0xEE));
    // Offset 8 lies in the bss, which runs from 4 to 0x14. The word is made nonzero before the mod
    // is placed, or a zero read afterwards would prove nothing.
    vexil::guest::write_u32(rdram_, load_address + 0x840 + 8, 0x12345678u);
    EXPECT_EQ(place(next, load_address + 0x840), 0x420u) << "4 bytes and 16 of bss end at 0x14, rounded to 0x20";
    EXPECT_EQ(read_u32(rdram_, load_address + 0x840 + 8), 0u) << "the bss is cleared";
}

TEST_F(ModCodeLoading, BrokenSymbolFilesAndSectionsOutOfBoundsAreRefused) {
    N64Vexil::Context good;
    mod_test::add_section(good, 0, 0x8000'0000u, 0x10);
    N64Vexil::Context hooked = good;
    // The hook names function 0, so the context also needs a function, which the next line adds.
    hooked.hooks = {{0, mod_test::base_rom_a, mod_test::base_ram_a, 0}};
    mod_test::add_function(hooked, 0, 0x8000'0000u, 1);
    N64Vexil::Context undeclared = good;
    // The star stands for the base game and needs no entry in the manifest, as the offline test
    // below also relies on. It is "other" that must be declared and is not.
    mod_test::add_dependency(undeclared, "*");
    mod_test::add_dependency(undeclared, "other");
    N64Vexil::Context past_file = good;
    // One byte more than the 0x10 bytes of `binary`, the smallest overrun there is.
    past_file.sections[0].size = 0x11;
    N64Vexil::Context bad_target = good;
    bad_target.sections[0].relocs = {{.address = 0x8000'0000u, .target_section = 0, .type = 2}};
    N64Vexil::Context huge;
    // The file holds just 0x10 bytes, but the bss asks for 512 MiB more. The size check has to
    // count the bss and not just what is copied from the file.
    mod_test::add_section(huge, 0, 0x8000'0000u, 0x10, 0x2000'0000u);
    N64Vexil::Context fixed_outside;
    // A fixed section is not moved to load_address, so its low address stays as it is and the
    // relocation would write there.
    mod_test::add_section(fixed_outside, 0, 0x0000'1000u, 0x10, 0, true);
    fixed_outside.sections[0].relocs = {{.address = 0x0000'1000u, .target_section = 0, .type = 2}};

    const std::vector<std::uint8_t> binary(0x10);
    const auto files = [&](const N64Vexil::Context& context) { return mod_test::code_files(context, binary); };
    std::map<std::string, std::vector<std::uint8_t>> bad_target_files = files(good);
    bad_target_files["mod_syms.bin"] = N64Vexil::write_mod_symbol_file(bad_target);
    // The writer refuses a target past the sections: its last word, 0x80000000 + section, names 1 of 1.
    std::vector<std::uint8_t>& bad_syms = bad_target_files["mod_syms.bin"];
    // The file is little-endian, so this is the low byte of the last word: 0x80000000 becomes
    // 0x80000001. The one section there is has number 0, so section 1 is just past the end.
    bad_syms[bad_syms.size() - 4] = 0x01;
    using vexil::mods::PackageFileRead;
    const struct Case {
        const char* name;
        std::map<std::string, std::vector<std::uint8_t>> files;
        bool rom_view;
        CodeModLoadError result;
        std::map<std::string, PackageFileRead> failures = {};
        // Left empty by the rows that give no text, which then demand that the loader leaves the
        // detail empty as well.
        std::string detail = {};
    } cases[] = {
        {"syms without binary", {{"mod_syms.bin", files(good)["mod_syms.bin"]}}, true,
         CodeModLoadError::HasSymsButNoBinary},
        {"binary without syms", {{"mod_binary.bin", binary}}, true, CodeModLoadError::HasBinaryButNoSyms},
        {"not a symbol file", {{"mod_syms.bin", {1, 2, 3}}, {"mod_binary.bin", binary}}, true,
         CodeModLoadError::FailedToParseSyms},
        // Files that are there but cannot be read are named with their fault, not called missing.
        {"damaged symbol file", {{"mod_binary.bin", binary}}, true, CodeModLoadError::FailedToParseSyms,
         {{"mod_syms.bin", PackageFileRead::Damaged}}, "mod_syms.bin is damaged"},
        {"damaged symbol and binary files", {}, true, CodeModLoadError::FailedToParseSyms,
         {{"mod_syms.bin", PackageFileRead::Damaged}, {"mod_binary.bin", PackageFileRead::Damaged}},
         "mod_syms.bin is damaged"},
        {"binary file too large", {{"mod_syms.bin", files(good)["mod_syms.bin"]}}, true,
         CodeModLoadError::HasSymsButNoBinary, {{"mod_binary.bin", PackageFileRead::TooLarge}},
         "mod_binary.bin is larger than the 256 MiB it may hold"},
        {"binary file encrypted", {{"mod_syms.bin", files(good)["mod_syms.bin"]}}, true,
         CodeModLoadError::HasSymsButNoBinary, {{"mod_binary.bin", PackageFileRead::Unsupported}},
         "mod_binary.bin is encrypted or compressed in a way this program cannot read"},
        {"hooks without a ROM view", files(hooked), false, CodeModLoadError::HooksUnavailable},
        {"dependency not in the manifest", files(undeclared), true, CodeModLoadError::MissingDependencyInManifest},
        {"section past the section file", files(past_file), true, CodeModLoadError::FailedToParseSyms},
        {"placement past guest memory", files(huge), true, CodeModLoadError::FailedToParseSyms},
        {"relocation outside guest memory", files(fixed_outside), true, CodeModLoadError::FailedToParseSyms},
        {"relocation into no section", bad_target_files, true, CodeModLoadError::FailedToParseSyms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The record is made outside the manager, so a row leaves no opened mod behind for the
        // next one.
        vexil::mods::ModHandle mod({}, mod_test::code_manifest("bad", folder_ / "bad.nrm", c.files, c.failures),
                                   {}, {}, {}, {});
        std::uint32_t used = 7;
        std::string detail;
        EXPECT_EQ(manager_.load_mod_code(rdram_, vexil::overlays::get_section_rom_map(), mod, load_address,
                                         c.rom_view, used, detail),
                  c.result);
        EXPECT_EQ(detail, c.detail);
    }
}

// A mod of one section with two functions: mod_func_0 and the exported "named_function".
// The bytes of offline_context's section, its first function calling an address where no function
// lies: that code cannot be translated.
std::vector<std::uint8_t> untranslatable_binary() {
    std::vector<std::uint8_t> binary(0x20);
    // A jal holds the target's word index and takes the top four bits from its own address:
    // 0x100000 times 4 is 0x400000, and with the 8 of 0x80000000 it gives 0x80400000. The section
    // ends at 0x80000020.
    put_word(binary, 0, 0x0C10'0000u); // jal 0x80400000
    return binary;
}

// Code that would translate but for the system call that starts its second function.
std::vector<std::uint8_t> system_call_binary() {
    std::vector<std::uint8_t> binary(0x20);
    put_word(binary, 0x00, 0x03E0'0008u); // jr ra
    // Offset 0x10 is the first instruction of named_function, so the refusal must name that
    // function and the address 0x80000010, the original address and not the placed one.
    put_word(binary, 0x10, 0x0000'000Cu); // syscall
    put_word(binary, 0x14, 0x03E0'0008u); // jr ra
    return binary;
}

// Two functions of four words fill the 0x20 bytes. Function 1 alone has a name and is exported. In
// the offline library that the tests put beside such a mod, function 0 returns 0 and function 1
// returns 100, which is how a test tells which one ran.
N64Vexil::Context offline_context() {
    N64Vexil::Context context;
    mod_test::add_section(context, 0, 0x8000'0000u, 0x20);
    mod_test::add_function(context, 0, 0x8000'0000u, 4);
    mod_test::add_function(context, 0, 0x8000'0010u, 4, "named_function");
    context.exported_funcs = {1};
    return context;
}

TEST_F(ModCodeLoading, AnOfflineModIsWiredToTheGameAndItsReplacementUndoneOnUnload) {
    vexil::overlays::add_export("loader_test_plain", &plain_export);
    vexil::overlays::add_export_with_mod_id("loader_test_with_id", &mod_id_export);
    N64Vexil::Context context = offline_context();
    // As a dependency the star means the base game, whose exports are registered above, and the
    // dot means the mod itself. "absent" is an optional mod that is not there.
    const std::size_t base = mod_test::add_dependency(context, "*");
    const std::size_t self = mod_test::add_dependency(context, ".");
    const std::size_t optional = mod_test::add_dependency(context, "absent");
    // The order of these calls fixes the indices checked below: imports[0] and imports[1] come
    // from the base game, imports[2] from the mod itself and imports[3] from the absent mod.
    context.add_import("loader_test_plain", base);
    context.add_import("loader_test_with_id", base);
    context.add_import("named_function", self);
    context.add_import("anything", optional);
    context.add_event("ping");
    std::size_t ping = 0;
    ASSERT_TRUE(context.add_dependency_event("ping", self, ping));
    std::size_t gone = 0;
    ASSERT_TRUE(context.add_dependency_event("gone", optional, gone));
    context.add_callback(ping, 0);
    // A callback for an event of the absent mod. Linking must pass over it, because the dependency
    // is optional, and still return Good.
    context.add_callback(gone, 0);
    // Function 0 takes the place of base function 1, which by itself returns 1, so a result of 0
    // shows that the replacement is in force.
    context.replacements = {{0, mod_test::base_rom_a, mod_test::base_ram_a, 0}};
    library_beside("probe", ZANTH_CODE_HANDLE_V1);
    // The path ends in a slash, as the path of a folder may. The library beside it must still be
    // found as probe.offline.so.
    const std::size_t mod =
        open("probe", "probe.offline.nrm/", context, std::vector<std::uint8_t>(0x20), {{"absent", {}, true}});

    place(mod);
    // Must follow the placing, which counts the mod's events and hook slots, and come before the
    // code handle is built and linked.
    manager_.size_event_and_hook_tables();
    vexil::mods::ModHandle& record = manager_.opened_mod(mod);
    std::string detail;
    ASSERT_EQ(manager_.create_mod_code_handle(record, 5, detail), CodeModLoadError::Good) << detail;
    EXPECT_EQ(record.code_handle->get_base_event_index(), 5u);
    // The function's original address 0x80000010 is 0x10 into its section, so it is looked up at
    // load_address + 0x10. It is found before link_mod has run.
    EXPECT_EQ(call(vexil::get_function(static_cast<std::int32_t>(load_address + 0x10))), 100u)
        << "named_function at its placed address";
    ASSERT_EQ(manager_.link_mod(record, mod, vexil::overlays::get_patched_base_functions(), detail),
              CodeModLoadError::Good)
        << detail;

    const std::string library = (folder_ / "probe.offline.so").string();
    // Opening the same library again gives another reference to the image that is already loaded,
    // so the tables read through `view` are the ones that the loader and linker have filled.
    const zanth::platform::LibraryHandle view = zanth::platform::load_library(library, detail);
    ASSERT_NE(view, nullptr);
    auto* imports = static_cast<vexil_host_function_t*>(zanth::platform::find_symbol(view, "imported_funcs"));
    auto* sections = static_cast<std::uint32_t*>(zanth::platform::find_symbol(view, "section_addresses"));
    EXPECT_EQ(imports[0], &plain_export);
    EXPECT_EQ(call(imports[1]), 1000u + mod) << "the stub hands the export the mod's number";
    EXPECT_EQ(call(imports[2]), 100u);
    EXPECT_NE(imports[3], nullptr) << "bound to the handler of unmet dependencies";
    EXPECT_EQ(sections[0], load_address);
    EXPECT_EQ(call(&mod_test::base_function<1>), 0u) << "the base function now runs mod_func_0";
    EXPECT_EQ(manager_.replaced_function_count(), 1u);

    manager_.unload_mods();
    // The base function gives its own number again, so unloading has put back the code at its
    // entry.
    EXPECT_EQ(call(&mod_test::base_function<1>), 1u);
    EXPECT_EQ(manager_.replaced_function_count(), 0u);
    EXPECT_EQ(vexil::mods::event_count(), 0u);
    zanth::platform::unload_library(view);
}

TEST_F(ModCodeLoading, CodeHandlesThatCannotBeBuilt) {
    const N64Vexil::Context context = offline_context();
    library_beside("future", ZANTH_CODE_HANDLE_V2);
    // The library lies next to the test's folder and not in it, and the decoy is a link to it. The
    // library itself would load, so the refusal is about the link that leads out of the folder.
    fs::copy_file(ZANTH_CODE_HANDLE_V1, folder_.string() + "_outside.so");
    fs::create_symlink(folder_.string() + "_outside.so", folder_ / "decoy.offline.so");
    const struct Case {
        const char* file_name;
        CodeModLoadError result;
        std::string detail;
        // The default code cannot be translated either. The offline rows must still report their
        // library's error, which shows that a missing library does not lead to an attempt to
        // translate.
        std::vector<std::uint8_t> binary = untranslatable_binary();
    } cases[] = {
        {"future.offline.nrm", CodeModLoadError::UnsupportedApiVersion, "future.offline.so:2"},
        {"missing.offline.nrm", CodeModLoadError::FailedToLoadOfflineLibrary,
         (folder_ / "missing.offline.so").string()},
        {"decoy.offline.nrm", CodeModLoadError::FailedToLoadOfflineLibrary, (folder_ / "decoy.offline.so").string()},
        {"plain.nrm", CodeModLoadError::FailedToTranslate, ""},
        {"syscall.nrm", CodeModLoadError::FailedToTranslate,
         "function named_function makes a system call at 0x80000010, which a mod translated at load time cannot "
         "make",
         system_call_binary()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file_name);
        const std::size_t mod = open(c.file_name, c.file_name, context, c.binary);
        // The mods are placed over each other at the same address, which does no harm because none
        // of them gets a code handle.
        place(mod);
        std::string detail;
        EXPECT_EQ(manager_.create_mod_code_handle(manager_.opened_mod(mod), 0, detail), c.result);
        EXPECT_EQ(detail, c.detail);
    }
    // This file is outside folder_, so TearDown does not remove it.
    fs::remove(folder_.string() + "_outside.so");
}

// Float-to-integer conversions of NaN and out-of-range values follow this system's rule, not the host's:
// the load says so to a mod that makes them, and only to such a mod.
TEST_F(ModCodeLoading, AModThatConvertsFloatsToIntegersIsToldTheirRuleForNaN) {
    const N64Vexil::Context context = offline_context();
    const struct Case {
        const char* mod_id;
        std::uint32_t instruction;
        // The direction matters: the first two rows turn a float into an integer, while cvt.s.w
        // reads an integer and makes a float, so its mod is told nothing.
        bool told;
    } cases[] = {
        {"truncates", 0x4600'000Du, true},          // trunc.w.s $f0, $f0
        {"rounds", 0x4620'000Cu, true},             // round.w.d $f0, $f0
        {"adds", 0x0000'1021u, false},              // addu $v0, $zero, $zero
        {"converts_to_float", 0x4680'0020u, false}, // cvt.s.w $f0, $f0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mod_id);
        std::vector<std::uint8_t> binary(0x20);
        put_word(binary, 0x00, c.instruction);
        put_word(binary, 0x04, 0x03E0'0008u); // jr ra
        // The second function needs an end of its own, or the translation would fail for a reason
        // that has nothing to do with the row.
        put_word(binary, 0x10, 0x03E0'0008u); // jr ra
        const std::size_t mod = open(c.mod_id, std::string(c.mod_id) + ".nrm", context, binary);
        // The mods stay loaded from row to row, so each gets its own address, 0x100 further per
        // index. A section takes 0x20 bytes, so they do not overlap.
        place(mod, load_address + 0x100 * static_cast<std::uint32_t>(mod));
        std::string detail;
        // The output is captured around this one call, so the note has to be printed while the
        // code handle is built and not during the placing.
        testing::internal::CaptureStdout();
        const CodeModLoadError result = manager_.create_mod_code_handle(manager_.opened_mod(mod), 0, detail);
        const std::string printed = testing::internal::GetCapturedStdout();
        ASSERT_EQ(result, CodeModLoadError::Good) << detail;
        const std::string note = std::string("Mod ") + c.mod_id +
                                 ": a float converted to an integer gives MIPS's default result for NaN and "
                                 "out-of-range values, the largest positive integer (0x7FFFFFFF, or "
                                 "0x7FFFFFFFFFFFFFFF for 64 bits), not the host's\n";
        EXPECT_EQ(printed, c.told ? note : "");
    }
}

TEST_F(ModCodeLoading, AnOfflineModMayNotReplaceAHookedFunction) {
    N64Vexil::Context hooker;
    mod_test::add_section(hooker, 0, 0x8000'0000u, 0x10);
    mod_test::add_function(hooker, 0, 0x8000'0000u, 4);
    hooker.hooks = {{0, mod_test::base_rom_b, mod_test::base_ram_b, 1}};
    // Placing is enough to give the hook its slot. This mod never gets a code handle; the refusal
    // below comes from the slot alone.
    place(open("hooker", "hooker.nrm", hooker, std::vector<std::uint8_t>(0x10)));
    N64Vexil::Context replacer = offline_context();
    replacer.replacements = {{0, mod_test::base_rom_b, mod_test::base_ram_b, 0}};
    library_beside("replacer", ZANTH_CODE_HANDLE_V1);
    const std::size_t mod = open("replacer", "replacer.offline.nrm", replacer, std::vector<std::uint8_t>(0x20));
    // The first mod used 0x410 bytes (0x10 and 1024 more), so this address is well clear of it.
    place(mod, load_address + 0x1000);
    manager_.size_event_and_hook_tables();
    std::string detail;
    EXPECT_EQ(manager_.create_mod_code_handle(manager_.opened_mod(mod), 0, detail),
              CodeModLoadError::OfflineModHooked);
    // The slot is marked as dealt with even though the mod was refused, because the mark is set
    // where the replacement of a hooked function is met.
    EXPECT_EQ(manager_.processed_hook_slots(), std::vector<bool>{true});
}

TEST_F(ModCodeLoading, ReplacementsThatAreRefused) {
    const struct Case {
        const char* name;
        std::uint32_t rom;
        std::uint32_t guest_address;
        // A 1 forces the replacement. The second and the last row name the same function, already
        // patched by the base game, and differ in this flag: one is refused and the other is
        // linked.
        std::uint32_t flags;
        CodeModLoadError result;
        std::string detail;
    } cases[] = {
        {"taken by the first mod", mod_test::base_rom_a, mod_test::base_ram_a, 0,
         CodeModLoadError::ModConflict,
         "second0 from " + (folder_ / "second0.offline.nrm").string() + " conflicts with first from " +
             (folder_ / "first.offline.nrm").string() + "; both replace section: 0x1000 func: 0x80001000"},
        {"patched by the base game", mod_test::base_rom_a, mod_test::base_ram_a + 0x40, 0,
         CodeModLoadError::BasePatchConflict, "section: 0x1000 func: 0x80001040"},
        {"no such function", mod_test::base_rom_a, mod_test::base_ram_a + 0x4, 0,
         CodeModLoadError::InvalidFunctionReplacement, "section: 0x1000 func: 0x80001004"},
        {"no such section", 0x7000, 0x8000'0100u, 0, CodeModLoadError::InvalidFunctionReplacement,
         "section: 0x7000 func: 0x80000100"},
        {"shorter than the jump", mod_test::base_rom_c, mod_test::base_ram_c, 0,
         CodeModLoadError::CannotBeHooked, "section: 0x3000 func: 0x80080000"},
        {"patched, forced", mod_test::base_rom_a, mod_test::base_ram_a + 0x40, 1, CodeModLoadError::Good, ""},
    };
    library_beside("first", ZANTH_CODE_HANDLE_V1);
    N64Vexil::Context first = offline_context();
    // The first mod takes base function 1, which makes the first row a conflict once this mod has
    // been linked.
    first.replacements = {{0, mod_test::base_rom_a, mod_test::base_ram_a, 0}};
    std::vector<std::size_t> mods = {open("first", "first.offline.nrm", first, std::vector<std::uint8_t>(0x20))};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string id = "second" + std::to_string(i);
        library_beside(id, ZANTH_CODE_HANDLE_V1);
        N64Vexil::Context context = offline_context();
        // These mods replace with function 1, which returns 100, while the first mod uses function
        // 0. The result of a call thus tells whose replacement is running.
        context.replacements = {{1, cases[i].rom, cases[i].guest_address, cases[i].flags}};
        mods.push_back(open(id, id + ".offline.nrm", context, std::vector<std::uint8_t>(0x20)));
    }
    std::uint32_t address = load_address;
    // Each mod starts where the one before it ended, so placed mods never share memory: 0x20 bytes
    // rounded and 1024 more make 0x420 for each.
    for (const std::size_t mod : mods) address += place(mod, address);
    manager_.size_event_and_hook_tables();
    // Taken before any mod is linked, so it lists the functions patched by the base game and no
    // replacement made by a mod.
    const vexil::mods::PatchedBaseFunctions patched = vexil::overlays::get_patched_base_functions();
    std::string detail;
    for (const std::size_t mod : mods) {
        ASSERT_EQ(manager_.create_mod_code_handle(manager_.opened_mod(mod), 0, detail), CodeModLoadError::Good);
    }
    // Linked before the others, so that it owns base function 1 when the first row asks for it.
    ASSERT_EQ(manager_.link_mod(manager_.opened_mod(mods[0]), mods[0], patched, detail), CodeModLoadError::Good);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        std::string text;
        // mods[0] is the mod that came first, so row i belongs to mods[i + 1].
        EXPECT_EQ(manager_.link_mod(manager_.opened_mod(mods[i + 1]), mods[i + 1], patched, text), cases[i].result);
        EXPECT_EQ(text, cases[i].detail);
    }
    EXPECT_EQ(call(&mod_test::base_function<2>), 100u) << "the forced replacement runs named_function";
    // One call must undo both replacements that went in, the first mod's and the forced one.
    manager_.unload_mods();
    EXPECT_EQ(call(&mod_test::base_function<1>), 1u);
    EXPECT_EQ(call(&mod_test::base_function<2>), 2u);
}

// Runs the whole load in one call instead of step by step. The ROM contents and the project
// version are global, so SetUp sets them for each test; the version is put back in TearDown.
class LoadAtGameStart : public ModCodeLoading {
public:
    void SetUp() override {
        ModCodeLoading::SetUp();
        std::vector<std::uint8_t> rom(0x100);
        // Each byte is the low byte of its offset, so a byte changed by a patch stands out.
        for (std::size_t i = 0; i < rom.size(); ++i) rom[i] = static_cast<std::uint8_t>(i);
        // The copy is made before `rom` is moved away. Tests build their patches from it and
        // compare the ROM's size with it.
        original_rom_ = rom;
        vexil::set_rom_contents(std::move(rom));
        entry_.mod_game_id = "zanth1";
        saved_version_ = vexil::get_project_version();
        // A known version, so that the test mods, which ask for 0.0.0, pass the version check and
        // one that asks for 999.0.0 does not.
        vexil::get_project_version() = vexil::Version{1, 4, 0, {}};
    }
    void TearDown() override {
        vexil::get_project_version() = saved_version_;
        ModCodeLoading::TearDown();
    }

    // An enabled mod, not yet loaded.
    std::size_t enabled(const std::string& id, const std::string& file_name, const N64Vexil::Context& context,
                        std::vector<vexil::mods::Dependency> dependencies = {},
                        std::map<std::string, std::vector<std::uint8_t>> extra_files = {},
                        std::vector<std::uint8_t> binary = std::vector<std::uint8_t>(0x20)) {
        // Opened but not marked as loaded, since choosing and loading the enabled mods is the work
        // of load_mods.
        const std::size_t index = open(id, file_name, context, std::move(binary),
                                       std::move(dependencies), false, std::move(extra_files));
        manager_.enable_mod(id, true, false);
        return index;
    }

    // A mod whose mod_func_0 replaces base function 1.
    std::size_t replacer(const std::string& id) {
        library_beside(id, ZANTH_CODE_HANDLE_V1);
        N64Vexil::Context context = offline_context();
        context.replacements = {{0, mod_test::base_rom_a, mod_test::base_ram_a, 0}};
        return enabled(id, id + ".offline.nrm", context);
    }

    std::vector<vexil::ModLoadFailure> load(std::uint32_t& used, const std::string& game_mode = {}) {
        return manager_.load_mods(entry_, game_mode, rdram_, load_address, used);
    }

    vexil::GameEntry entry_;
    std::vector<std::uint8_t> original_rom_;
    vexil::Version saved_version_;
};

// Gives one line per failure, "mod|error number|detail", so a test can compare count, order and
// content at once. A failure that belongs to no single mod has an empty id and starts with the
// bar.
std::string failures_text(const std::vector<vexil::ModLoadFailure>& failures) {
    std::string text;
    for (const vexil::ModLoadFailure& failure : failures) {
        text += failure.mod_id + "|" + std::to_string(failure.error) + "|" + failure.detail + "\n";
    }
    return text;
}

TEST_F(LoadAtGameStart, CodeAndAPatchLoadOnceAndASecondLoadIsRefused) {
    replacer("probe");
    std::vector<std::uint8_t> patched = original_rom_;
    patched[0x40] = 0xAB;
    // An empty context makes this a mod without code, so the ROM patch is all it brings.
    enabled("patcher", "patcher.nrm", {}, {}, {{"patch.bps", bps_test::encode_bps(original_rom_, patched)}});
    N64Vexil::Context other_game = offline_context();
    const std::size_t elsewhere = open("elsewhere", "elsewhere.nrm", other_game, std::vector<std::uint8_t>(0x20), {},
                                       false);
    manager_.enable_mod("elsewhere", true, false);
    // open() gives each mod game index 0, the registered game. With index 5 this enabled mod
    // belongs to another game, and load_mods must skip it.
    manager_.opened_mod(elsewhere).mod_game_indices = {5};

    testing::internal::CaptureStdout();
    std::uint32_t used = 1;
    const std::vector<vexil::ModLoadFailure> failures = load(used);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(failures.empty()) << failures_text(failures);
    EXPECT_EQ(out, "Loading mod probe\nLoading mod patcher\n") << "a mod of another game is left alone";
    // 0x20 is a multiple of 16 already, and 1024 bytes are added after it. The patching mod uses
    // no guest memory.
    EXPECT_EQ(used, 0x420u) << "one section of 0x20 bytes";
    EXPECT_EQ(vexil::get_rom()[0x40], 0xAB);
    EXPECT_EQ(call(&mod_test::base_function<1>), 0u);

    testing::internal::CaptureStdout();
    const bool again_empty = load(used).empty();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Mods already loaded!\n");
    EXPECT_TRUE(again_empty);
    // The second call reports through its output and not through a failure, and it sets the used
    // size to 0, so a caller must not take that size for what the first load placed.
    EXPECT_EQ(used, 0u);
}

TEST_F(LoadAtGameStart, AGameWithoutRegistrationLoadsNothing) {
    replacer("probe");
    entry_.mod_game_id = "unknown";
    std::uint32_t used = 0;
    // There is no mod to blame, so the failure carries the game's id. The base function below
    // keeps its own result, which shows that the enabled mod was not touched.
    EXPECT_EQ(failures_text(load(used)), "unknown|1|\n");
    EXPECT_EQ(call(&mod_test::base_function<1>), 1u);
}

TEST_F(LoadAtGameStart, TheFirstFailingPhaseReportsEveryModAndUndoesTheLoad) {
    // Both mods replace base function 1. The first is linked before the conflict with the second
    // shows up, so the failing load has a change to take back.
    replacer("first");
    replacer("second");
    testing::internal::CaptureStdout();
    std::uint32_t used = 0;
    const std::string failures = failures_text(load(used));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(failures, "second|5|Conflicts with other mod:second from " +
                            (folder_ / "second.offline.nrm").string() + " conflicts with first from " +
                            (folder_ / "first.offline.nrm").string() +
                            "; both replace section: 0x1000 func: 0x80001000\n");
    EXPECT_EQ(call(&mod_test::base_function<1>), 1u) << "the first mod's replacement is undone";
    EXPECT_EQ(manager_.replaced_function_count(), 0u);

    manager_.enable_mod("second", false, false);
    testing::internal::CaptureStdout();
    // The retry succeeds on the same manager, so a failed load must not leave the mods marked as
    // loaded; otherwise this call would stop at "Mods already loaded!".
    const std::vector<vexil::ModLoadFailure> retry = load(used);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(retry.empty()) << failures_text(retry);
    EXPECT_EQ(call(&mod_test::base_function<1>), 0u);
}

// Copies of one mod share its display name: each conflict names both mods by id and package file (raw:
// the load message escapes the detail once).
TEST_F(LoadAtGameStart, CopiesOfAPatchingModAreToldApartByIdAndPackage) {
    for (int i = 0; i < 10; ++i) {
        const std::size_t index =
            enabled("copy_" + std::to_string(i), "copy\x1b" + std::to_string(i) + ".nrm", {}, {},
                    {{"patch.bps", {1}}});
        // The id is also the display name at first, so the name is changed here to give all copies
        // the same one.
        manager_.opened_mod(index).manifest.display_name = "Copy";
    }
    std::uint32_t used = 0;
    testing::internal::CaptureStdout();
    const std::vector<vexil::ModLoadFailure> failures = load(used);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(failures.size(), 9u);
    // The literal is split after \x1b because a hex escape takes in every hex digit that follows:
    // written together, the 0 of "0.nrm" would become part of the escape.
    const std::string first = " conflicts with copy_0 from " + folder_.string() + "/copy\x1b" "0.nrm";
    // Copy 0 keeps the patch, so copies 1 to 9 fail. Each is reported against copy 0 and not
    // against the copy just before it.
    for (std::size_t i = 1; i < 10; ++i) {
        const std::string id = "copy_" + std::to_string(i);
        EXPECT_EQ(failures[i - 1].mod_id, id);
        EXPECT_EQ(failures[i - 1].detail,
                  id + " from " + folder_.string() + "/copy\x1b" + std::to_string(i) + ".nrm" + first);
    }
}

TEST_F(LoadAtGameStart, EarlierPhasesHideLaterOnes) {
    const struct Case {
        const char* name;
        // Each row builds its mods when its turn comes and not when the table is made, because the
        // folder and the manager are emptied between rows.
        std::function<void(LoadAtGameStart&)> mods;
        std::string failures;
    } cases[] = {
        {"a version error hides a dependency error",
         [](LoadAtGameStart& t) {
             const std::size_t old = t.enabled("old", "old.nrm", {});
             // The requirement is raised after opening, as code_manifest sets 0.0.0. The other mod
             // lacks a dependency, but that is not reported because the version phase has failed
             // already.
             t.manager_.opened_mod(old).manifest.minimum_vexil_version = vexil::Version{999, 0, 0, {}};
             t.enabled("needy", "needy.nrm", {}, {{"missing", {}, false}});
         },
         "old|2|999.0.0\n"},
        {"dependencies",
         [](LoadAtGameStart& t) {
             // Two dependencies are absent, but the second is optional, so the failure names the
             // first alone.
             t.enabled("needy", "needy.nrm", {}, {{"missing", {}, false}, {"absent", {}, true}});
         },
         "needy|3|missing\n"},
        {"two patches",
         [](LoadAtGameStart& t) {
             t.enabled("one", "one.nrm", {}, {}, {{"patch.bps", {1}}});
             t.enabled("two", "two.nrm", {}, {}, {{"patch.bps", {2}}});
         },
         "two|6|two from " + (folder_ / "two.nrm").string() + " conflicts with one from " +
             (folder_ / "one.nrm").string() + "\n"},
        {"a patch for another ROM",
         [](LoadAtGameStart& t) {
             // The patch is made for a ROM of 0x80 bytes, while the loaded one has 0x100.
             const std::vector<std::uint8_t> other(0x80);
             t.enabled("one", "one.nrm", {}, {}, {{"patch.bps", bps_test::encode_bps(other, other)}});
         },
         "one|7|\n"},
        {"code that needs translating, and an API version",
         [](LoadAtGameStart& t) {
             // The two mods fail in different ways but in the same phase, so both are reported, in
             // the order in which they were opened.
             t.enabled("live", "live.nrm", offline_context(), {}, {}, untranslatable_binary());
             t.library_beside("future", ZANTH_CODE_HANDLE_V2);
             t.enabled("future", "future.offline.nrm", offline_context());
         },
         "live|5|Failed to vexilile mod\n"
         "future|5|Mod DLL has an unsupported API version:future.offline.so:2\n"},
        {"a hook where no base function starts",
         [](LoadAtGameStart& t) {
             N64Vexil::Context hooker = offline_context();
             // Four bytes into the function, where none starts. Hooks on a base function can come
             // from several mods, and the failure carries no mod id.
             hooker.hooks = {{0, mod_test::base_rom_b, mod_test::base_ram_b + 4, 0}};
             t.library_beside("hooker", ZANTH_CODE_HANDLE_V1);
             t.enabled("hooker", "hooker.offline.nrm", hooker);
         },
         "|5|Function to be hooked does not exist:section: 0x2000 func: 0x80040004\n"},
        {"a hooked base function whose code lies outside the ROM",
         [](LoadAtGameStart& t) {
             N64Vexil::Context hooker = offline_context();
             // The function exists, so the slot is accepted, but its code would have to be read at
             // ROM offset 0x2000 and this ROM ends at 0x100.
             hooker.hooks = {{0, mod_test::base_rom_b, mod_test::base_ram_b, 0}};
             t.library_beside("hooker", ZANTH_CODE_HANDLE_V1);
             t.enabled("hooker", "hooker.offline.nrm", hooker);
         },
         "|5|Code mod loading internal error\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows reuse ids and library names. The mods are closed before the folder is emptied, and
        // without the emptying library_beside would throw on the second hooker.offline.so.
        manager_.close_mods();
        for (const auto& entry : fs::directory_iterator(folder_)) fs::remove(entry.path());
        c.mods(*this);
        testing::internal::CaptureStdout();
        std::uint32_t used = 0;
        const std::string failures = failures_text(load(used));
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(failures, c.failures);
        EXPECT_EQ(used, 0u);
        EXPECT_EQ(vexil::get_rom().size(), original_rom_.size());
        // Both hooker rows had a slot when they failed, so this shows that the failed load took
        // its slots back.
        EXPECT_EQ(vexil::mods::hook_slot_count(), 0u);
    }
}

// Mods translated at load time, and base functions translated again from the ROM with their hooks.
class LiveMods : public LoadAtGameStart {
public:
    // Register numbers as the MIPS calling convention names them: result, first two arguments, two
    // scratch registers and the return address.
    static constexpr int v0 = 2, a0 = 4, a1 = 5, t0 = 8, t1 = 9, ra = 31;
    // The word in guest memory where the hooks leave their marks. logging_hook spells its upper
    // half as 0x8020, so the two must be changed together.
    static constexpr std::uint32_t log_address = 0x8020'0000u;

    void SetUp() override {
        LoadAtGameStart::SetUp();
        // Base function 1 (section A at ROM 0x1000) as the game's MIPS code: v0 = a0 + 5.
        std::vector<std::uint8_t> rom(0x1100);
        // The instruction after a jump runs before the jump takes effect, so the addiu in the
        // second word still sets v0. The ROM ends at 0x1100, which leaves section B at 0x2000
        // outside on purpose.
        put_word(rom, 0x1000, mips::jr(ra));
        put_word(rom, 0x1004, mips::addiu(v0, a0, 5));
        original_rom_ = rom;
        vexil::set_rom_contents(std::move(rom));
    }

    // A live mod of one section at 0x80000000 holding `functions`, each a list of instructions laid
    // 0x20 bytes apart.
    std::size_t live_mod(const std::string& id, const std::vector<std::vector<std::uint32_t>>& functions,
                         const std::function<void(N64Vexil::Context&)>& extra = {}) {
        N64Vexil::Context context;
        const std::uint32_t size = static_cast<std::uint32_t>(0x20 * functions.size());
        mod_test::add_section(context, 0, 0x8000'0000u, size);
        std::vector<std::uint8_t> binary(size);
        for (std::size_t f = 0; f < functions.size(); ++f) {
            // Each function is declared with eight words, so a list may hold at most eight
            // instructions. Words not written stay 0, which is a nop.
            mod_test::add_function(context, 0, static_cast<std::uint32_t>(0x8000'0000u + 0x20 * f), 8);
            for (std::size_t i = 0; i < functions[f].size(); ++i) put_word(binary, 0x20 * f + 4 * i, functions[f][i]);
        }
        // Runs before enabled() writes the context into the symbol file, so hooks, imports and
        // relocations added here become part of the mod.
        if (extra) extra(context);
        return enabled(id, id + ".nrm", context, {}, {}, std::move(binary));
    }

    // A hook that shifts the log word left by four bits and adds `mark`.
    static std::vector<std::uint32_t> logging_hook(std::int16_t mark) {
        // The log keeps the order of the calls: from 0, mark 1 then mark 2 give 0x12, the other
        // way round 0x21. The store sits in the delay slot of jr. v0 is left alone, so the hooked
        // function's result shows through.
        return {mips::lui(t1, 0x8020), mips::lw(t0, 0, t1), mips::sll(t0, t0, 4), mips::addiu(t0, t0, mark),
                mips::jr(ra),          mips::sw(t0, 0, t1)};
    }

    std::uint64_t call_with(vexil_host_function_t function, std::int32_t first, std::int32_t second = 0) {
        vexil_context ctx{};
        // A 64-bit MIPS register holds a 32-bit value sign-extended, so -7 has to arrive as
        // 0xFFFFFFFFFFFFFFF9.
        ctx.r4 = static_cast<std::uint64_t>(std::int64_t{first});
        ctx.r5 = static_cast<std::uint64_t>(std::int64_t{second});
        // A stack for functions that save the return address. It grows down from here, far above
        // the log word.
        ctx.r29 = 0x8030'0000u;
        function(rdram_, &ctx);
        return ctx.r2;
    }

    std::vector<vexil::ModLoadFailure> load_quietly() {
        testing::internal::CaptureStdout();
        std::uint32_t used = 0;
        std::vector<vexil::ModLoadFailure> failures = load(used);
        testing::internal::GetCapturedStdout();
        return failures;
    }

    // Copies the first machine code bytes of a host function. Replacing or regenerating a function
    // changes its entry, so equal bytes before and after show that the entry was restored exactly.
    static std::array<std::uint8_t, 16> entry_bytes(vexil_host_function_t function) {
        std::array<std::uint8_t, 16> bytes{};
        std::memcpy(bytes.data(), reinterpret_cast<const void*>(function), bytes.size());
        return bytes;
    }
};

TEST_F(LiveMods, ATranslatedExportComputesWhatTheSameArithmeticDoesNatively) {
    // v0 = a0 * 3 + a1 - (a0 >> 2), in 32-bit arithmetic.
    live_mod("arith", {{mips::sll(t0, a0, 1), mips::addu(t0, t0, a0), mips::addu(v0, t0, a1),
                        mips::r_type(0, a0, t1, 2, 0x03), mips::jr(ra), mips::r_type(v0, t1, v0, 0, 0x23)}});
    ASSERT_TRUE(load_quietly().empty());
    const vexil_host_function_t function = vexil::get_function(static_cast<std::int32_t>(load_address));
    ASSERT_NE(function, nullptr);
    // The inputs cover zero, a negative shift and both ends of the range. For -7 and 100 the parts
    // are -21 + 100 - (-2) = 81, as the arithmetic shift rounds down.
    const std::int32_t inputs[][2] = {{0, 0}, {1, 2}, {-7, 100}, {0x7FFF'FFFF, 1}, {INT32_MIN, -1}, {12345, -99}};
    for (const auto& [a, b] : inputs) {
        SCOPED_TRACE(std::to_string(a) + ", " + std::to_string(b));
        // Multiplied and added as unsigned, because signed overflow is undefined in C++ while the
        // MIPS instructions wrap around. The shift stays signed to match the arithmetic one in the
        // mod.
        const auto wrapped = static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * 3u + static_cast<std::uint32_t>(b) -
                                                       static_cast<std::uint32_t>(a >> 2));
        EXPECT_EQ(call_with(function, a, b), static_cast<std::uint64_t>(std::int64_t{wrapped}));
    }
}

// A jump relocated against an import leaves the mod, whatever address its unrelocated field spells:
// the section's start, where string data lies before the function, or the jump itself when it opens a
// function at the section's start.
TEST_F(LiveMods, ATailJumpToAnImportLeavesTheModWhereverItsFieldPoints) {
    vexil::overlays::add_export("loader_test_successor", &successor_export);
    using N64Vexil::Relocation;
    constexpr std::uint32_t base = 0x8000'0000u;
    const struct Case {
        const char* name;
        // The text below takes 12 bytes with its closing NUL, so code that follows it starts at
        // 0xC.
        std::uint32_t function_offset;
        std::vector<std::uint32_t> code;
        std::vector<Relocation> relocs;
        // In the first row the two halves load the section's address into a0 and the import adds
        // 1. In the second, 10 goes in, the delay slot adds 5 and the import adds 1, which makes
        // 16.
        std::uint64_t result;
    } cases[] = {
        {"after the option's name",
         0xC,
         {mips::lui(a0, 0x8000), mips::j(0), mips::addiu(a0, a0, 0)},
         {{base + 0xC, 0, 0, 0, N64Vexil::reloc_mips_hi16, false},
          {base + 0x10, 0, 0, N64Vexil::section_import, N64Vexil::reloc_mips_26, true},
          {base + 0x14, 0, 0, 0, N64Vexil::reloc_mips_lo16, false}},
         load_address + 1},
        {"first in the section",
         0,
         {mips::j(0), mips::addiu(a0, a0, 5)},
         {{base, 0, 0, N64Vexil::section_import, N64Vexil::reloc_mips_26, true}},
         16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows reuse one mod id and one address, so the last row's mod is unloaded and closed
        // before the next is opened.
        manager_.unload_mods();
        manager_.close_mods();
        N64Vexil::Context context;
        mod_test::add_section(context, 0, base, 0x20);
        mod_test::add_function(context, 0, base + c.function_offset, c.code.size());
        context.add_import("loader_test_successor", mod_test::add_dependency(context, "*"));
        context.sections[0].relocs = c.relocs;
        std::vector<std::uint8_t> binary(0x20);
        std::memcpy(binary.data(), "probe_value", 12);
        // Written after the text. In the second row the code starts at 0 and covers the first
        // eight bytes of it.
        for (std::size_t i = 0; i < c.code.size(); ++i) put_word(binary, c.function_offset + 4 * i, c.code[i]);
        enabled("tail", "tail.nrm", context, {}, {}, std::move(binary));

        const std::vector<vexil::ModLoadFailure> failures = load_quietly();
        ASSERT_TRUE(failures.empty()) << failures_text(failures);
        const vexil_host_function_t function =
            vexil::get_function(static_cast<std::int32_t>(load_address + c.function_offset));
        ASSERT_NE(function, nullptr);
        // The returned register is sign-extended and the expected address is not, so the lower 32
        // bits are compared.
        EXPECT_EQ(call_with(function, 10) & 0xFFFF'FFFFu, c.result);
    }
}

TEST_F(LiveMods, AHookedBaseFunctionRunsItsEntryAndReturnHooksAroundTheGameCode) {
    const auto before = entry_bytes(&mod_test::base_function<1>);
    live_mod("hooks", {logging_hook(1), logging_hook(2)}, [](N64Vexil::Context& context) {
        // The return hook is listed first and uses function 1. The log must still read 0x12, so
        // the kind of hook decides when it runs and not its place in the list.
        context.hooks = {{1, mod_test::base_rom_a, mod_test::base_ram_a, 1},
                         {0, mod_test::base_rom_a, mod_test::base_ram_a, 0}};
    });
    const std::vector<vexil::ModLoadFailure> failures = load_quietly();
    ASSERT_TRUE(failures.empty()) << failures_text(failures);

    vexil::guest::write_u32(rdram_, log_address, 0);
    EXPECT_EQ(call_with(&mod_test::base_function<1>, 10), 15u) << "the game's code, translated again";
    EXPECT_EQ(vexil::guest::read_u32(rdram_, log_address), 0x12u) << "entry hook, then return hook";
    EXPECT_EQ(call_with(&mod_test::base_function<2>, 10), 2u) << "a function nobody hooks stays native";

    manager_.unload_mods();
    // The bytes are compared as well as the result, so the native entry must be back exactly as it
    // was.
    EXPECT_EQ(entry_bytes(&mod_test::base_function<1>), before);
    EXPECT_EQ(call(&mod_test::base_function<1>), 1u);
}

TEST_F(LiveMods, ATranslatedReplacementOfAHookedFunctionRunsTheHooksItself) {
    live_mod("replacer", {{mips::jr(ra), mips::addiu(v0, a0, 100)}}, [](N64Vexil::Context& context) {
        context.replacements = {{0, mod_test::base_rom_a, mod_test::base_ram_a, 0}};
    });
    live_mod("hooks", {logging_hook(1), logging_hook(2)}, [](N64Vexil::Context& context) {
        context.hooks = {{0, mod_test::base_rom_a, mod_test::base_ram_a, 0},
                         {1, mod_test::base_rom_a, mod_test::base_ram_a, 1}};
    });
    const std::vector<vexil::ModLoadFailure> failures = load_quietly();
    ASSERT_TRUE(failures.empty()) << failures_text(failures);
    // Both slots count as dealt with, since the replacement was built with its hooks in it. The
    // base function is then not translated again from the ROM, which would give 15 and not 110.
    EXPECT_EQ(manager_.processed_hook_slots(), (std::vector<bool>{true, true}));

    vexil::guest::write_u32(rdram_, log_address, 0);
    EXPECT_EQ(call_with(&mod_test::base_function<1>, 10), 110u);
    EXPECT_EQ(vexil::guest::read_u32(rdram_, log_address), 0x12u);
}

TEST_F(LiveMods, AFailedRegenerationLeavesEveryEntryAsItWas) {
    const auto first = entry_bytes(&mod_test::base_function<1>);
    const auto fourth = entry_bytes(&mod_test::base_function<4>);
    // Function 1 regenerates; section B's function lies past the end of the ROM.
    live_mod("hooks", {logging_hook(1)}, [](N64Vexil::Context& context) {
        // Function 1 lies at ROM offset 0x1000 and can be read, while section B starts at 0x2000
        // in a ROM of 0x1100 bytes. One unreadable function must keep the entry of the other from
        // changing too.
        context.hooks = {{0, mod_test::base_rom_a, mod_test::base_ram_a, 0},
                         {0, mod_test::base_rom_b, mod_test::base_ram_b, 0}};
    });
    EXPECT_EQ(failures_text(load_quietly()), "|5|Code mod loading internal error\n");
    EXPECT_EQ(entry_bytes(&mod_test::base_function<1>), first);
    EXPECT_EQ(entry_bytes(&mod_test::base_function<4>), fourth);
    EXPECT_EQ(call(&mod_test::base_function<1>), 1u);
}

TEST_F(LiveMods, AHookedFunctionThatTheBasePatchesReplacedIsRegeneratedFromThePatchCode) {
    // Base function 2 is the patch section's function; its patch code (v0 = a0 + 7) lies at the patch
    // section's place in the patch data, and the ROM's bytes there are nothing like it.
    std::vector<std::uint8_t> data(0x9020);
    // Offset 0x9000 is the section's ROM address in the record below. It lies beyond the end of
    // the ROM set in SetUp, so the code can come from the patch data alone.
    put_word(data, 0x9000, mips::jr(ra));
    put_word(data, 0x9004, mips::addiu(v0, a0, 7));
    static const vexil_section_record patch_section = {
        0x9000, 0x8F00'0000u, 0x20, 0, mod_test::patch_functions, 1, nullptr, 0, 0};
    vexil::overlays::register_patch_data(data.data(), data.size(), &patch_section, 1);
    const auto before = entry_bytes(&mod_test::base_function<2>);
    live_mod("hooks", {logging_hook(1), logging_hook(2)}, [](N64Vexil::Context& context) {
        // Offset 0x40 in section A is base function 2, the one that a mod may replace only by
        // force because the base game patches it. Hooks on it need no such flag.
        context.hooks = {{0, mod_test::base_rom_a, mod_test::base_ram_a + 0x40, 0},
                         {1, mod_test::base_rom_a, mod_test::base_ram_a + 0x40, 1}};
    });
    const std::vector<vexil::ModLoadFailure> failures = load_quietly();
    ASSERT_TRUE(failures.empty()) << failures_text(failures);

    vexil::guest::write_u32(rdram_, log_address, 0);
    EXPECT_EQ(call_with(&mod_test::base_function<2>, 10), 17u) << "the patch code, translated again";
    EXPECT_EQ(vexil::guest::read_u32(rdram_, log_address), 0x12u);
    manager_.unload_mods();
    EXPECT_EQ(entry_bytes(&mod_test::base_function<2>), before);
}

TEST_F(LiveMods, AnEventTriggeredByOneTranslatedModReachesTheCallbackOfTheNext) {
    constexpr int sp = 29;
    // frame_seen: triggers the mod's event "seen" through a relocated jal.
    live_mod("source", {{mips::addiu(sp, sp, -8), mips::sw(ra, 0, sp), mips::jal(0), mips::nop, mips::lw(ra, 0, sp),
                         mips::jr(ra), mips::addiu(sp, sp, 8)}},
             [](N64Vexil::Context& context) {
                 context.add_event("seen");
                 // The address is that of the third instruction, the jal, 8 bytes in. Its own
                 // field is 0 and means nothing; the relocation sends it to event 0, the "seen"
                 // added above.
                 context.sections[0].relocs.push_back(
                     {0x8000'0008u, 0, 0, N64Vexil::section_event, N64Vexil::reloc_mips_26, true});
             });
    const std::size_t listener = live_mod("listener", {logging_hook(3)}, [](N64Vexil::Context& context) {
        const std::size_t source = mod_test::add_dependency(context, "source");
        std::size_t event = 0;
        // Gives `event` the index within this mod's own list of dependency events, which
        // add_callback then ties to function 0, the logging hook.
        context.add_dependency_event("seen", source, event);
        context.add_callback(event, 0);
    });
    vexil::mods::ModManifest& manifest = manager_.opened_mod(listener).manifest;
    // The symbol file names "source" as a dependency, and a load refuses one that the manifest
    // does not list. live_mod passes none, so the entry is added here, before the load.
    manifest.dependency_index.emplace("source", 0);
    manifest.dependencies.push_back({"source", vexil::Version{1, 0, 0, {}}, false});
    const std::vector<vexil::ModLoadFailure> failures = load_quietly();
    ASSERT_TRUE(failures.empty()) << failures_text(failures);

    vexil::guest::write_u32(rdram_, log_address, 0);
    // The source mod is opened first and placed at load_address, so its one function is found
    // right there.
    const vexil_host_function_t frame_seen = vexil::get_function(static_cast<std::int32_t>(load_address));
    ASSERT_NE(frame_seen, nullptr);
    call_with(frame_seen, 0);
    // A second trigger shows that the callback stays bound after it has run: the log goes from 0
    // to 3 and then to 0x33.
    call_with(frame_seen, 0);
    EXPECT_EQ(vexil::guest::read_u32(rdram_, log_address), 0x33u) << "the listener ran once per trigger";
}

} // namespace mod_code_loading_test
