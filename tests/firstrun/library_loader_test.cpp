/*
 * Loads small fixture libraries through the first-run loader and checks what the rest of the
 * program then sees. A library is accepted only if its descriptor fits the engine and the expected
 * code class; it then becomes the current descriptor and the payload of its class. Section
 * binding, the audio microcode and activation all work from that state. The state is shared by the
 * whole process, so tests that need a clean start run their body in a child process.
 */
#include "firstrun/library_loader.h"

#include "gamedata/activation.h"
#include "gamedata/payload.h"
#include "platform/library.h"
#include "platform/process.h"
#include "rom_fixtures.h"
#include "runtime/host_table.h"
#include "runtime/overlays.h"
#include "runtime/rsp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

namespace library_loader_test {

namespace fs = std::filesystem;
using zanth::firstrun::current_descriptor;
using zanth::firstrun::load_library;

fs::path fixture(const std::string& name) {
    return fs::path(ZANTH_GAME_LIBRARY_FIXTURES) / (name + "." + zanth::platform::library_extension());
}

class LibraryLoader : public testing::Test {
protected:
    // In this style the child starts the test program anew for the one test, so it holds no
    // library that an earlier test loaded.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
    // The override outlives a test, so it is cleared here even when a test stops early.
    void TearDown() override { zanth::firstrun::set_audio_override(nullptr); }
};

TEST_F(LibraryLoader, RefusedLibrariesGiveTheirSentenceAndLeaveTheLoaderAsItWas) {
    struct Case {
        const char* library;
        const char* expected_class;
        std::string text; // after the path
    };
    const std::string mismatch = " was built for another engine (ABI mismatch)";
    // The last four rows pin the class comparison to whole names: us1 and us11 do not match either
    // way round, nor do us11 and us11x.
    const Case cases[] = {
        {"no_export", "us11", " has no zanth_game_init"},
        {"null_descriptor", "us11", mismatch},
        {"size_80", "us11", mismatch},
        {"abi_6", "us11", mismatch},
        {"null_class", "us11", mismatch},
        {"null_sections", "us11", mismatch},
        {"null_entry", "us11", mismatch},
        {"prefix_class", "us11", " is for code class us1, not us11"},
        {"other_class", "us11", " is for code class us10, not us11"},
        {"good", "us1", " is for code class us11, not us1"},
        {"good", "us11x", " is for code class us11, not us11x"},
    };
    // May be null or left from an earlier test. Either way a refused library must not replace it.
    const zanth::LibraryDescriptor* before = current_descriptor();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.library) + " as " + c.expected_class);
        const fs::path path = fixture(c.library);
        ASSERT_TRUE(fs::exists(path));
        std::string error = "untouched";
        EXPECT_FALSE(load_library(path, c.expected_class, error));
        EXPECT_EQ(error, path.string() + c.text);
        EXPECT_EQ(current_descriptor(), before);
    }
}

TEST_F(LibraryLoader, MissingFileNamesThePathAndThePlatformReason) {
    const fs::path path = fs::path(ZANTH_GAME_LIBRARY_FIXTURES) / "missing.so";
    std::string platform_error;
    // The platform is asked first for its own reason, so the expected sentence can be built
    // without fixing the system's wording.
    ASSERT_EQ(zanth::platform::load_library(path, platform_error), nullptr);
    std::string error;
    EXPECT_FALSE(load_library(path, "us11", error));
    EXPECT_EQ(error, "cannot load " + path.string() + ": " + platform_error);
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

TEST_F(LibraryLoader, GoodLibraryIsHandedTheHostRecordAndBecomesItsClassPayload) {
    std::string error = "untouched";
    ASSERT_TRUE(load_library(fixture("good"), "us11", error)) << error;
    // Success leaves the error text alone, so callers must go by the return value.
    EXPECT_EQ(error, "untouched");
    const zanth::LibraryDescriptor* d = current_descriptor();
    ASSERT_NE(d, nullptr);

    const zanth::Payload* payload = zanth::find_payload("us11");
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(payload->class_name, d->code_class);
    // The sections are used where they lie in the library, so the payload is good only while the
    // library stays loaded. The ranges below are copied instead.
    EXPECT_EQ(static_cast<const void*>(payload->sections), static_cast<const void*>(d->sections));
    EXPECT_EQ(payload->section_count, 2u);
    EXPECT_EQ(payload->overlay_index, d->overlay_index);
    EXPECT_EQ(payload->overlay_index_count, 1u);
    EXPECT_EQ(payload->entry, d->boot_entry);
    EXPECT_EQ(payload->sections[1].rom, 0x8000u);

    // The ranges are the host's own copy, field for field.
    ASSERT_EQ(payload->range_count, 2u);
    ASSERT_NE(payload->ranges, nullptr);
    EXPECT_NE(static_cast<const void*>(payload->ranges), static_cast<const void*>(d->ranges));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(payload->ranges[i].opaque0, d->ranges[i].opaque0);
        EXPECT_EQ(payload->ranges[i].opaque1, d->ranges[i].opaque1);
        EXPECT_EQ(payload->ranges[i].rom_length, d->ranges[i].rom_length);
        EXPECT_EQ(payload->ranges[i].rom_start, d->ranges[i].rom_start);
        EXPECT_EQ(payload->ranges[i].opaque2, d->ranges[i].opaque2);
    }

    // The library's boot entry reports the host record it was given.
    vexil_context ctx{};
    payload->entry(nullptr, &ctx);
    EXPECT_EQ(ctx.r2, 7u);
    EXPECT_EQ(ctx.r3, 105u);
    EXPECT_EQ(ctx.r4, reinterpret_cast<std::uint64_t>(&vexil::host_function_table()));

    // A later load of the same class replaces the copy in the same payload object.
    ASSERT_TRUE(load_library(fixture("null_ranges"), "us11", error));
    // Pointers from find_payload stay valid over a reload, but what they show changes.
    EXPECT_EQ(zanth::find_payload("us11"), payload);
    EXPECT_EQ(payload->ranges, nullptr);
    EXPECT_EQ(payload->range_count, 0u);
    // A library with an empty range list ends up like one with none: a null pointer and a count of
    // 0.
    ASSERT_TRUE(load_library(fixture("empty_ranges"), "us11", error));
    EXPECT_EQ(payload->ranges, nullptr);
    EXPECT_EQ(payload->range_count, 0u);
    EXPECT_NE(current_descriptor(), d);
}

TEST_F(LibraryLoader, BindSectionsFillsTheLibrarysSlotAndSkipsAMissingOne) {
    std::string error;
    ASSERT_TRUE(load_library(fixture("good"), "us11", error)) << error;
    std::uint32_t** slot = current_descriptor()->section_address_slot;
    ASSERT_NE(slot, nullptr);
    // Makes sure the slot is not filled yet, so the match after bind_sections comes from that
    // call.
    ASSERT_NE(*slot, vexil::overlays::section_addresses());
    zanth::firstrun::bind_sections();
    EXPECT_EQ(*slot, vexil::overlays::section_addresses());

    ASSERT_TRUE(load_library(fixture("null_slot"), "us11", error)) << error;
    // There is nothing to compare here; the call only has to return without writing through the
    // null slot.
    zanth::firstrun::bind_sections();
}

// Adds 1 so that its result, 0x101 for 0x100, cannot be mistaken for that of the library's entry,
// which is 0x15A.
std::uint32_t host_microcode(std::uint8_t*, std::uint32_t address) {
    return address + 1;
}

TEST_F(LibraryLoader, AudioMicrocodeRunsTheOverrideWhenSetElseTheLibrarysEntry) {
    std::string error;
    ASSERT_TRUE(load_library(fixture("good"), "us11", error)) << error;
    // The library's entry leaves 0xA5 in this byte, so clearing it first shows whether the entry
    // ran.
    vexil::rsp::dmem[0] = 0;
    zanth::firstrun::set_audio_override(&host_microcode);
    EXPECT_EQ(zanth::firstrun::run_audio_microcode(nullptr, 0x100), 0x101u);
    EXPECT_EQ(vexil::rsp::dmem[0], 0) << "the library's entry ran although an override was set";

    zanth::firstrun::set_audio_override(nullptr);
    EXPECT_EQ(zanth::firstrun::run_audio_microcode(nullptr, 0x100), 0x100u ^ 0x5Au);
    EXPECT_EQ(vexil::rsp::dmem[0], 0xA5) << "the entry is handed the data memory image";
}

// With nothing loaded, bind_sections returns without effect and the microcode call gives 0, which
// the child passes on as exit status 0. _Exit skips the clean-up of a normal exit.
TEST_F(LibraryLoader, WithNoLibraryAndNoOverrideTheAudioMicrocodeEndsAbnormally) {
    EXPECT_EXIT(
        {
            zanth::firstrun::bind_sections();
            std::_Exit(zanth::firstrun::run_audio_microcode(nullptr, 0x100) == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// Runs only in a child, as activation changes state for the whole process. The exit status tells
// which step failed: 1 the load, 2 the active version, 3 the registered sections.
[[noreturn]] void load_then_activate() {
    fixtures::TestTable t;
    // Static, so that the lambda can write to it without a capture.
    static const void* registered = nullptr;
    zanth::set_section_registration(
        [](zanth::SectionRecord* sections, uint64_t, const uint32_t*, uint64_t) { registered = sections; });
    std::string error;
    if (!load_library(fixture("good"), "us11", error)) std::_Exit(1);
    zanth::activate(t.table()[0]);
    if (zanth::active_version() != &t.table()[0]) std::_Exit(2);
    if (registered != static_cast<const void*>(current_descriptor()->sections)) std::_Exit(3);
    std::_Exit(0);
}

TEST_F(LibraryLoader, ActivationFindsTheLoadedPayload) {
    EXPECT_EXIT(load_then_activate(), testing::ExitedWithCode(0), "");
}

// The defined dynamic symbols of a library as nm lists them.
std::set<std::string> exported(const fs::path& library) {
    std::string output;
    const int status =
        zanth::platform::run_process_captured({"nm", "-D", "--defined-only", library.string()}, output);
    EXPECT_EQ(status, 0) << output;
    std::set<std::string> names;
    std::istringstream lines(output);
    // Each line has three fields: address, kind and name. That holds because "--defined-only"
    // leaves out undefined symbols, which have no address and would shift the fields.
    for (std::string address, kind, name; lines >> address >> kind >> name;) names.insert(name);
    return names;
}

TEST_F(LibraryLoader, OnlyTheInitialisationFunctionIsExported) {
    // Comparing the whole set also catches a symbol that is exported by accident.
    EXPECT_EQ(exported(fixture("good")), (std::set<std::string>{"zanth_game_init"}));
    EXPECT_EQ(exported(fixture("no_export")).count("zanth_game_init"), 0u);
}

} // namespace library_loader_test
