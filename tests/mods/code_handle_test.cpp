// The code handle of an offline-translated mod over native libraries built by the test build, the
// loading of the libraries a manifest lists, and diverting a loaded function with a jump.
#include "mods/code_jump.h"
#include "mods/dynamic_library_code_handle.h"
#include "mods/mod_handle.h"
#include "mods/native_library.h"
#include "platform/library.h"
#include "tests/mods/base_sections.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace code_handle_test {

using vexil::mods::CodeHandleCallbacks;
using vexil::mods::DynamicLibraryCodeHandle;
using vexil::mods::FunctionRef;

// Opens prebuilt shared libraries through DynamicLibraryCodeHandle or ModHandle and judges the
// outcome by running the functions found or by reading the library's variables. Those variables
// are seen through LibraryView, which loads the same path again and so shares the instance the
// handle wrote to. Functions are told apart by the number they leave in r2, which call() returns.
// The contexts made here carry little more than a function count, because that count decides which
// functions a handle looks up. The NativeLibraries tests work instead on copies in a folder of
// their own, so that they can add, withhold or link files there.
N64Vexil::Context unnamed_functions(std::size_t count) {
    N64Vexil::Context context;
    context.functions.resize(count);
    return context;
}

// The body is empty because the wiring test only compares the address that the library received.
void fake_trigger(std::uint8_t*, vexil_context*, std::uint32_t) {}
void fake_break(std::uint32_t) {}

// The library's own variables, seen through a second reference to the same loaded library.
struct LibraryView {
    // Loading a path that is already loaded gives the same instance with one more reference, so
    // writes made through a handle are visible here.
    explicit LibraryView(const char* path) {
        std::string error;
        handle = zanth::platform::load_library(path, error);
    }
    // Gives back this view's own reference; a handle that is still alive keeps the library loaded.
    ~LibraryView() { zanth::platform::unload_library(handle); }
    template <typename T>
    T* get(const char* name) const {
        // The cast checks nothing, so T has to match the variable. For an array T is the element
        // type and the result is indexed, as with section_addresses; for a pointer variable T is
        // the pointer type and the result is dereferenced first, as with
        // reference_section_addresses.
        return static_cast<T*>(zanth::platform::find_symbol(handle, name));
    }
    zanth::platform::LibraryHandle handle = nullptr;
};

// The context starts zeroed, so a function that leaves r2 alone reads as 0. Memory is passed as
// null, so this suits only functions that do not touch it.
std::uint64_t call(FunctionRef ref) {
    vexil_context ctx{};
    ref.function(nullptr, &ctx);
    return ctx.r2;
}

TEST(CodeHandle, ApiVersionOfEachLibrary) {
    struct Case {
        const char* path;
        std::uint32_t version;
        std::uint32_t check;
        const char* detail;
    };
    // A detail of "kept" means that check_api_version left the text alone, which it does for
    // results 0 and 22. For result 23 it writes the version found, here "2".
    const Case cases[] = {{ZANTH_CODE_HANDLE_V1, 1, 0, "kept"},
                          {ZANTH_CODE_HANDLE_V2, 2, 23, "2"},
                          {ZANTH_CODE_HANDLE_UNVERSIONED, 0xFFFF'FFFFu, 22, "kept"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        DynamicLibraryCodeHandle handle(c.path, unnamed_functions(1), CodeHandleCallbacks{});
        // A version the check refuses does not make the handle bad: good() holds for all three
        // libraries, and the caller has to ask check_api_version as well.
        EXPECT_TRUE(handle.good());
        EXPECT_EQ(handle.get_api_version(), c.version);
        std::string detail = "kept";
        EXPECT_EQ(vexil::mods::check_api_version(handle.get_api_version(), detail), c.check);
        EXPECT_EQ(detail, c.detail);
    }
    // A library that cannot be loaded is reported through good(), not by an exception from the
    // constructor.
    DynamicLibraryCodeHandle missing("/nonexistent/lib.so", unnamed_functions(1), CodeHandleCallbacks{});
    EXPECT_FALSE(missing.good());
}

TEST(CodeHandle, WiresTheLibraryAndFindsFunctions) {
    std::uint32_t section_table[2] = {};
    CodeHandleCallbacks callbacks;
    callbacks.base_event_index = 7;
    callbacks.trigger_event = fake_trigger;
    callbacks.do_break = fake_break;
    callbacks.reference_section_addresses = section_table;
    // Thirteen functions make 12 the highest index. Index 3 gets a name so that both ways of
    // finding a function are used.
    N64Vexil::Context context = unnamed_functions(13);
    context.functions[3].name = "named_function";
    DynamicLibraryCodeHandle handle(ZANTH_CODE_HANDLE_V1, context, callbacks);
    ASSERT_TRUE(handle.good());
    LibraryView view(ZANTH_CODE_HANDLE_V1);
    EXPECT_EQ(handle.get_base_event_index(), 7u);
    EXPECT_EQ(*view.get<std::uint32_t>("base_event_index"), 7u);
    EXPECT_EQ(*view.get<decltype(callbacks.trigger_event)>("vexil_trigger_event"), &fake_trigger);
    EXPECT_EQ(*view.get<decltype(callbacks.do_break)>("do_break"), &fake_break);
    // The library receives the address of the table and not a copy, so the table has to outlive
    // its use by the library.
    EXPECT_EQ(*view.get<std::uint32_t*>("reference_section_addresses"), section_table);

    EXPECT_EQ(call(handle.get_function_ref(12)), 12u);
    // The name takes precedence over the index: the function found for index 3 answers 100, where
    // an unnamed one such as index 12 answers its own number.
    EXPECT_EQ(call(handle.get_function_ref(3)), 100u);

    handle.set_imported_function(2, handle.get_function_ref(5));
    // The slot holds the bare function pointer taken out of the FunctionRef.
    EXPECT_EQ(view.get<vexil_host_function_t>("imported_funcs")[2], handle.get_function_ref(5).function);
    handle.set_local_section_address(1, 0x8100'0410u);
    EXPECT_EQ(view.get<std::uint32_t>("section_addresses")[1], 0x8100'0410u);
}

TEST(CodeHandle, MissingSymbolsLeaveTheLibraryUntouched) {
    CodeHandleCallbacks callbacks;
    // Any value but 0 would do: reading 0 afterwards shows that the handle gave up before it wrote
    // to the library.
    callbacks.base_event_index = 9;
    {
        DynamicLibraryCodeHandle handle(ZANTH_CODE_HANDLE_NO_SECTIONS, unnamed_functions(1), callbacks);
        LibraryView view(ZANTH_CODE_HANDLE_NO_SECTIONS);
        EXPECT_FALSE(handle.good());
        EXPECT_EQ(*view.get<std::uint32_t>("base_event_index"), 0u);
    }
    // mod_func_13 does not exist.
    DynamicLibraryCodeHandle handle(ZANTH_CODE_HANDLE_V1, unnamed_functions(14), callbacks);
    LibraryView view(ZANTH_CODE_HANDLE_V1);
    EXPECT_FALSE(handle.good());
    // Another test stores 7 in this variable of the same library. When both run in one process,
    // the 0 also depends on that test having released its references, so that the library is
    // loaded afresh.
    EXPECT_EQ(*view.get<std::uint32_t>("base_event_index"), 0u);
}

TEST(CodeHandle, MissingBaseFunctionNamesItsPlace) {
    N64Vexil::Context context = unnamed_functions(1);
    context.sections.resize(1);
    std::vector<N64Vexil::Relocation>& relocs = context.sections[0].relocs;
    // Of these four relocations only the last asks for a base function. The first has another
    // type, the second refers to an event and the third is no reference symbol. If one of them
    // were looked up too, the message would name its section instead.
    relocs.push_back({.target_section_offset = 0x40, .target_section = 3, .type = N64Vexil::reloc_mips_32,
                      .reference_symbol = true});
    relocs.push_back({.symbol_index = 0, .target_section = N64Vexil::section_event, .type = N64Vexil::reloc_mips_26,
                      .reference_symbol = true});
    relocs.push_back({.target_section_offset = 0x80, .target_section = 4, .type = N64Vexil::reloc_mips_26});
    relocs.push_back({.target_section_offset = 0x1F0, .target_section = 10, .type = N64Vexil::reloc_mips_26,
                      .reference_symbol = true});
    DynamicLibraryCodeHandle handle(ZANTH_CODE_HANDLE_V1, context, CodeHandleCallbacks{});
    ASSERT_TRUE(handle.good());
    std::string error;
    EXPECT_EQ(handle.link_reference_symbols(context, error), 10u);
    // Both numbers are hexadecimal, though only the offset has a prefix: section 10 appears as
    // "a". The lookup fails because this test registers no base sections.
    EXPECT_EQ(error, "section: a func offset: 0x1f0");
}

TEST(CodeHandle, BaseFunctionsFillTheReferenceTableInRelocationOrder) {
    mod_test::register_base_sections();
    N64Vexil::Context context = unnamed_functions(1);
    context.sections.resize(2);
    using N64Vexil::reloc_mips_26;
    // Only the first and last of these take a slot in the table, slots 0 and 1. The import and the
    // relocation that is no reference symbol are passed over without leaving a gap.
    context.sections[0].relocs = {
        {.target_section_offset = 0x1F0, .target_section = 1, .type = reloc_mips_26, .reference_symbol = true},
        {.symbol_index = 0, .target_section = N64Vexil::section_import, .type = reloc_mips_26,
         .reference_symbol = true},
        {.target_section_offset = 0x40, .target_section = 0, .type = reloc_mips_26},
        {.target_section_offset = 0x40, .target_section = 0, .type = reloc_mips_26, .reference_symbol = true}};
    // Slots go on counting across sections, so this relocation fills slot 2 and does not start
    // again at 0.
    context.sections[1].relocs = {
        {.target_section_offset = 0x0, .target_section = 1, .type = reloc_mips_26, .reference_symbol = true}};
    DynamicLibraryCodeHandle handle(ZANTH_CODE_HANDLE_V1, context, CodeHandleCallbacks{});
    ASSERT_TRUE(handle.good());
    std::string error = "kept";
    EXPECT_EQ(handle.link_reference_symbols(context, error), 0u);
    EXPECT_EQ(error, "kept");
    LibraryView view(ZANTH_CODE_HANDLE_V1);
    const vexil_host_function_t* table = view.get<vexil_host_function_t>("reference_symbol_funcs");
    EXPECT_EQ(table[0], &mod_test::base_function<5>);
    EXPECT_EQ(table[1], &mod_test::base_function<2>);
    EXPECT_EQ(table[2], &mod_test::base_function<4>);
    // The registered sections outlive the test, and MissingBaseFunctionNamesItsPlace needs them
    // gone to get its failure.
    mod_test::clear_base_sections();
}

// The protection of the page that holds `address`, as /proc/self/maps lists it ("r-xp").
std::string page_protection(const void* address) {
    std::ifstream maps("/proc/self/maps");
    const auto where = reinterpret_cast<std::uintptr_t>(address);
    std::string line;
    while (std::getline(maps, line)) {
        std::uintptr_t start = 0;
        std::uintptr_t end = 0;
        char protection[5] = {};
        // The width of 4 leaves room for the terminator in the five-byte buffer. A mapping's end
        // address is exclusive, hence the strict comparison.
        if (std::sscanf(line.c_str(), "%lx-%lx %4s", &start, &end, protection) == 3 && where >= start &&
            where < end) {
            return protection;
        }
    }
    return "";
}

TEST(CodeHandle, JumpDivertsAFunctionAndRestoreUndoesIt) {
    DynamicLibraryCodeHandle handle(ZANTH_CODE_HANDLE_V1, unnamed_functions(3), CodeHandleCallbacks{});
    ASSERT_TRUE(handle.good());
    const FunctionRef source = handle.get_function_ref(1);
    void* entry = reinterpret_cast<void*>(source.function);
    std::array<std::uint8_t, vexil::mods::saved_code_size> saved{};
    // The original bytes must be copied before the jump is written over them, as
    // restore_code_bytes has nothing else to put back.
    std::memcpy(saved.data(), entry, saved.size());

    ASSERT_TRUE(vexil::mods::write_jump(entry, handle.get_function_ref(2)));
    // The reference was taken before the jump was written and still holds the old address; the
    // call now lands in function 2.
    EXPECT_EQ(call(source), 2u);
    // Writing needs the page to be writable for a while; afterwards it must be executable and
    // read-only again.
    EXPECT_EQ(page_protection(entry), "r-xp");
    const auto* bytes = static_cast<const std::uint8_t*>(entry);
    // On x86-64 these bytes load a 64-bit address into rax and jump to it: two bytes of opcode,
    // eight of address at offsets 2 to 9, then the two-byte jump, 12 bytes in total.
    EXPECT_EQ(bytes[0], 0x48);
    EXPECT_EQ(bytes[1], 0xB8);
    EXPECT_EQ(bytes[10], 0xFF);
    EXPECT_EQ(bytes[11], 0xE0);

    ASSERT_TRUE(vexil::mods::restore_code_bytes(entry, saved));
    EXPECT_EQ(call(source), 1u);
    EXPECT_EQ(page_protection(entry), "r-xp");
}

class NativeLibraries : public testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run at the same time out of each
        // other's folders.
        folder_ = std::filesystem::temp_directory_path() /
                  ("native_libraries_" + std::to_string(getpid()) + "_" +
                   testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
        // The same library under two file names gives two libraries with equal exports, which the
        // duplicate export case needs.
        std::filesystem::copy_file(ZANTH_CODE_HANDLE_V1, folder_ / "core.so");
        std::filesystem::copy_file(ZANTH_CODE_HANDLE_V1, folder_ / "extra.so");
        std::filesystem::copy_file(ZANTH_CODE_HANDLE_V2, folder_ / "future.so");
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    vexil::mods::ModHandle mod(std::vector<vexil::mods::NativeLibrary> libraries, bool in_memory = false) {
        vexil::mods::ModManifest manifest;
        // Libraries are looked for beside "demo.nrm", in folder_, despite the slash at the end of
        // the path. Without a path the mod counts as held in memory and has no such folder.
        if (!in_memory) manifest.mod_path = folder_ / "demo.nrm/";
        manifest.native_libraries = std::move(libraries);
        return vexil::mods::ModHandle({}, std::move(manifest), vexil::config::Config{}, {}, {}, {});
    }

    std::filesystem::path folder_;
};

TEST_F(NativeLibraries, ListedLibrariesAndTheirFailures) {
    struct Case {
        std::vector<vexil::mods::NativeLibrary> libraries;
        std::uint32_t result;
        const char* detail;
        std::size_t exports;
    };
    // The detail names the culprit in a form that depends on the result: a file for 7, library and
    // function for 8, the function for 20, file and version for 23.
    const Case cases[] = {
        {{{"core", {"named_function", "mod_func_0"}}, {"extra", {"mod_func_1"}}}, 0, "", 3},
        {{{"absent", {"named_function"}}}, 7, "absent.so", 0},
        {{{"core", {"nope"}}}, 8, "core:nope", 0},
        {{{"core", {"named_function"}}, {"extra", {"named_function"}}}, 20, "named_function", 1},
        {{{"future", {"named_function"}}}, 23, "future.so:2", 0},
        {{{"../core", {}}}, 7, "../core.so", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.detail);
        vexil::mods::ModHandle record = mod(c.libraries);
        std::string detail;
        EXPECT_EQ(vexil::mods::load_native_libraries(record, detail), c.result);
        EXPECT_EQ(detail, c.detail);
        // Exports recorded before a failure stay in the record: in the duplicate case "core" has
        // already added its function when "extra" is refused, which leaves 1.
        EXPECT_EQ(record.native_exports.size(), c.exports);
    }
    vexil::mods::ModHandle ok = mod({{"core", {"mod_func_0"}}});
    std::string detail;
    ASSERT_EQ(vexil::mods::load_native_libraries(ok, detail), 0u);
    EXPECT_EQ(call(ok.native_exports.at("mod_func_0")), 0u);
}

TEST_F(NativeLibraries, MemoryModsAndLinksOutOfTheFolderBringNoCode) {
    // "core.so" does exist in the folder, so the refusal comes from the mod having no path.
    vexil::mods::ModHandle in_memory = mod({{"core", {}}}, true);
    std::string detail;
    EXPECT_EQ(vexil::mods::load_native_libraries(in_memory, detail), 7u);
    EXPECT_EQ(detail, "core.so");

    // Appending to the string and not with "/" makes this a sibling of the folder, so TearDown
    // does not remove it and the test has to.
    const std::filesystem::path outside = folder_.string() + "_outside.so";
    std::filesystem::copy_file(ZANTH_CODE_HANDLE_V1, outside);
    std::filesystem::create_symlink(outside, folder_ / "linked.so");
    vexil::mods::ModHandle linked = mod({{"linked", {"mod_func_0"}}});
    // The link itself lies in the folder, but the file it leads to does not, and that is what
    // counts.
    EXPECT_EQ(vexil::mods::load_native_libraries(linked, detail), 7u);
    EXPECT_EQ(detail, "linked.so");
    std::filesystem::remove(outside);
}

// A mod's library finds the libraries it needs beside itself: copies of the same names in the folder
// the program runs in are never loaded, neither a listed library nor a library it depends on.
TEST_F(NativeLibraries, NothingIsLoadedFromTheCurrentFolder) {
    const std::filesystem::path current = folder_.string() + "_current";
    std::filesystem::create_directories(current);
    std::filesystem::copy_file(ZANTH_DEPENDENCY_DECOY, current / "libmod_dependency.so");
    std::filesystem::copy_file(ZANTH_CODE_HANDLE_V1, current / "stray.so");
    std::filesystem::copy_file(ZANTH_DEPENDENT_LIBRARY, folder_ / "needy.so");
    // The current folder belongs to the whole process, so it has to be put back for the tests that
    // follow.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(current);
    // A loaded library's file is listed in the process's memory map with its path, so a copy
    // loaded from the current folder would show up here.
    const auto decoys_mapped = [&] {
        std::ifstream maps("/proc/self/maps");
        std::string line;
        while (std::getline(maps, line))
            if (line.find(current.string()) != std::string::npos) return true;
        return false;
    };

    std::string detail;
    vexil::mods::ModHandle stray = mod({{"stray", {"named_function"}}});
    EXPECT_EQ(vexil::mods::load_native_libraries(stray, detail), 7u);
    EXPECT_EQ(detail, "stray.so");
    // Without its dependency beside it the library does not load, though a copy sits in the current folder.
    vexil::mods::ModHandle alone = mod({{"needy", {"dependency_probe"}}});
    EXPECT_EQ(vexil::mods::load_native_libraries(alone, detail), 7u);
    EXPECT_EQ(detail, "needy.so");
    EXPECT_FALSE(decoys_mapped());

    // Nothing but this file changes between the failed load and the next one.
    std::filesystem::copy_file(ZANTH_DEPENDENCY_REAL, folder_ / "libmod_dependency.so");
    vexil::mods::ModHandle needy = mod({{"needy", {"dependency_probe"}}});
    ASSERT_EQ(vexil::mods::load_native_libraries(needy, detail), 0u) << detail;
    // The number tells which of the two dependencies answered.
    EXPECT_EQ(call(needy.native_exports.at("dependency_probe")), 1u) << "the dependency beside the library";
    EXPECT_FALSE(decoys_mapped());

    // The process leaves the folder before it is deleted.
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(current);
}

} // namespace code_handle_test
