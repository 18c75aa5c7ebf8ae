// The mod manager's registrations, known issues, the answers for ids and indices of no opened mod,
// the version check before a mod loads, the latest game mode, and the mod record's own tables.
#include "mods/mod_api.h"
#include "mods/mod_handle.h"
#include "mods/mod_manager.h"
#include "tests/host/temp_folder.h"
#include "tests/mods/manual_settle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace mod_manager_test {

using vexil::Version;
using vexil::mods::ModContentType;
using vexil::mods::ModHandle;
using vexil::mods::ModManager;
using vexil::mods::ModManifest;

// A content type is known by its position in content_types(), so the code and patch indices
// checked here have to match the order of registration, 0 and 1.
TEST(ModManager, AFreshManagerKnowsCodeAndRomPatchContentAndTheNrmContainer) {
    ModManager manager;
    // The size is asserted because the lines below index into the list.
    ASSERT_EQ(manager.content_types().size(), 2u);
    EXPECT_EQ(manager.content_types()[0].content_filename, "mod_syms.bin");
    // Neither built-in type can be toggled at run time, so a mod that carries code or a patch is
    // not switched while a game runs.
    EXPECT_FALSE(manager.content_types()[0].allow_runtime_toggle);
    EXPECT_EQ(manager.content_types()[0].on_enabled, &vexil::mods::on_code_content_enabled);
    EXPECT_EQ(manager.content_types()[1].content_filename, "patch.bps");
    EXPECT_FALSE(manager.content_types()[1].allow_runtime_toggle);
    // A type may have no callback at all, as the patch type shows, so a null has to be expected
    // here.
    EXPECT_EQ(manager.content_types()[1].on_enabled, nullptr);
    EXPECT_EQ(manager.code_content_type(), 0u);
    EXPECT_EQ(manager.rom_patch_content_type(), 1u);
    ASSERT_EQ(manager.container_types().size(), 1u);
    // Container types are stored under the extension with its dot, though they are registered
    // without it.
    const auto& nrm = manager.container_types().at(".nrm");
    EXPECT_TRUE(nrm.requires_manifest);
    EXPECT_TRUE(nrm.supported_content_types.empty());
}

// The cases share one manager and their order matters. "zip" is refused the second time as already
// taken. "pak" is refused with content type 2 while only 0 and 1 exist, and the refusal does not
// use up the name: the next attempt with known types succeeds.
TEST(ModManager, ContainerTypesAreRegisteredOnceWithoutDotsAndWithKnownContent) {
    ModManager manager;
    const struct {
        const char* extension;
        std::vector<std::size_t> content;
        bool accepted;
    } cases[] = {
        {"zip", {}, true},   {"zip", {}, false},    {"tar.gz", {}, false},
        {"pak", {2}, false}, {"pak", {1, 0}, true}, {"nrm", {}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(manager.register_container_type(c.extension, c.content, false), c.accepted) << c.extension;
    }
    // The three are the built-in .nrm and the accepted .zip and .pak.
    EXPECT_EQ(manager.container_types().size(), 3u);
    EXPECT_FALSE(manager.container_types().at(".zip").requires_manifest);
    // The content types keep the order in which they were given and are not sorted.
    EXPECT_EQ(manager.container_types().at(".pak").supported_content_types, (std::vector<std::size_t>{1, 0}));
    EXPECT_TRUE(manager.container_types().at(".nrm").requires_manifest) << "a refused type changes nothing";
    // The new content type gets the next free index, 2, so the number refused for "pak" above is
    // valid in the registration that follows.
    EXPECT_EQ(manager.register_content_type({"extra.bin"}), 2u);
    EXPECT_TRUE(manager.register_container_type("pak2", {2}, true));
}

TEST(ModManager, AGameRegisteredTwiceKeepsItsFirstIndex) {
    ModManager manager;
    // The second "zanth1" adds no entry, so "third" gets index 2 and not 3. Mods refer to games by
    // these numbers, which is why a repeat must not shift them.
    for (const char* game : {"zanth1", "other", "zanth1", "third"}) manager.register_game(game);
    EXPECT_EQ(manager.game_index("zanth1"), 0u);
    EXPECT_EQ(manager.game_index("other"), 1u);
    EXPECT_EQ(manager.game_index("third"), 2u);
    // Ids are compared exactly, upper and lower case included, and an unknown one gives
    // no_position.
    EXPECT_EQ(manager.game_index("ZANTH1"), vexil::mods::no_position);
}

TEST(ModManager, KnownIssuesCoverTheirVersionAndLowerOnesLabelsAside) {
    ModManager manager;
    manager.register_mod_issue("old", 2, Version{1, 2, 3, {}});
    // With the highest possible number in each part, the issue covers whatever version the mod
    // has.
    manager.register_mod_issue("every", 3, Version{0xFFFF'FFFFu, 0xFFFF'FFFFu, 0xFFFF'FFFFu, {}});
    manager.register_mod_issue("cleared", 2, Version{9, 9, 9, {}});
    // Reason 0 means no issue: 1.0.0 lies below 9.9.9 and is still reported as free of one.
    manager.register_mod_issue("cleared", 0, Version{9, 9, 9, {}}); // replaces the entry
    // Parts are compared from major to patch, so 1.1.9 is below 1.2.3 although its patch number is
    // higher, and 2.0.0 is above it. A suffix plays no part: 1.2.3-fixed is still covered by an
    // issue for 1.2.3.
    const struct {
        const char* id;
        Version version;
        bool has_issue;
    } cases[] = {
        {"old", {1, 2, 3, {}}, true},       {"old", {1, 1, 9, {}}, true},
        {"old", {1, 2, 4, {}}, false},      {"old", {2, 0, 0, {}}, false},
        {"old", {1, 2, 3, "-fixed"}, true}, {"every", {0, 0, 0, {}}, true},
        {"every", {400, 1, 1, "+x"}, true}, {"cleared", {1, 0, 0, {}}, false},
        {"unknown", {0, 0, 0, {}}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(manager.mod_has_issue(c.id, c.version), c.has_issue)
            << c.id << ' ' << c.version.to_string();
    }
    EXPECT_EQ(manager.mod_issue_reason("old"), 2);
    EXPECT_EQ(manager.mod_issue_version("old").to_string(), "1.2.3");
    EXPECT_EQ(manager.mod_issue_reason("unknown"), 0);
    // An unknown mod answers with the highest version, the same value that "every" was registered
    // with. The version alone therefore does not tell whether there is an issue; the reason does.
    const Version none = manager.mod_issue_version("unknown");
    EXPECT_EQ(none.major, 0xFFFF'FFFFu);
    EXPECT_EQ(none.minor, 0xFFFF'FFFFu);
    EXPECT_EQ(none.patch, 0xFFFF'FFFFu);
    EXPECT_TRUE(none.suffix.empty());

    // The position in the array is the reason number. Only 1 to 3 have a text of their own; 0, 4
    // and negative numbers share the general one.
    const char* const texts[] = {"Reason is unknown", "This mod has already been integrated into the game",
                                 "This version of the mod is known to cause issues. Please update it",
                                 "This mod is known to cause issues. Please uninstall it",
                                 "Reason is unknown"};
    for (int reason = 0; reason <= 4; ++reason) {
        EXPECT_EQ(vexil::mods::mod_issue_reason_text(reason), texts[reason]) << reason;
    }
    EXPECT_EQ(vexil::mods::mod_issue_reason_text(-1), "Reason is unknown");
}

TEST(ModManager, IdsAndIndicesOfNoOpenedModAnswerTheEmptyValues) {
    ModManager manager;
    // The two lookups signal a miss differently: the one by id returns a signed -1, the one by
    // index returns no_position. Callers have to compare with the right one.
    EXPECT_EQ(manager.get_mod_order_index("nobody"), -1);
    EXPECT_EQ(manager.get_mod_order_index_at(0), vexil::mods::no_position);
    EXPECT_TRUE(manager.get_mod_thumbnail("nobody").empty());
    EXPECT_TRUE(manager.get_mod_config_schema("nobody").options.empty());
    // The config is returned as a pointer and is null for an unknown mod, whereas the schema
    // lookup above gives an empty object.
    EXPECT_EQ(manager.get_mod_config("nobody"), nullptr);
    EXPECT_TRUE(manager.get_mod_path("nobody").empty());
    EXPECT_EQ(manager.get_mod_id_from_filename("nobody.nrm"), "");
    EXPECT_EQ(manager.get_mod_id_at(0), "");
    EXPECT_EQ(manager.get_mod_display_name_at(3), "");
    EXPECT_TRUE(manager.get_mod_path_at(1).empty());
    EXPECT_FALSE(manager.is_mod_enabled("nobody"));
    EXPECT_FALSE(manager.is_mod_auto_enabled("nobody"));
    EXPECT_EQ(manager.opened_mod_count(), 0u);

    // The public functions answer the same for the process's own manager.
    EXPECT_EQ(vexil::mods::get_mod_order_index("nobody"), -1);
    // These calls reach a different manager from the local one above, and no mod is opened in that
    // one either.
    EXPECT_TRUE(vexil::mods::get_mod_thumbnail("nobody").empty());
    EXPECT_EQ(vexil::mods::get_mod_config("nobody"), nullptr);
    EXPECT_EQ(vexil::mods::get_mod_id_from_filename("nobody.nrm"), "");
}

TEST(ModManager, TheLatestGameModeIsStoredAndQueuesAModListWrite) {
    mod_test::ManualSettle settle;
    zanth_test::TempFolder folder;
    ModManager manager(settle);
    // The list goes into the temporary folder, so the test does not touch a real mods.json.
    manager.set_mods_json_path(folder.path() / "mods.json");
    EXPECT_EQ(manager.get_latest_game_mode(), "");
    manager.set_latest_game_mode("speedrun");
    // An empty string is a valid value that clears the mode. It has to be saved like any other, or
    // the earlier "speedrun" would return at the next start.
    manager.set_latest_game_mode("");
    EXPECT_EQ(manager.get_latest_game_mode(), "");
    settle.settle();
    std::ifstream file(folder.path() / "mods.json");
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // The key is written even when its value is empty.
    EXPECT_NE(text.find("\"latest_game_mode\": \"\""), std::string::npos) << text;
    // A second write would have moved the first file to the backup name, so a missing backup shows
    // that the requests were merged.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "mods.json.bak")) << "both requests gave one write";
}

// A content type of the test's own whose callbacks count.
int enabled_calls = 0;
// The callback is handed over as a plain function address and can carry no state, hence the
// counter at namespace scope.
void count_enabled(ModManager&, ModHandle&) {
    ++enabled_calls;
}

ModManifest manifest_needing(Version minimum) {
    ModManifest manifest;
    manifest.mod_id = "needs";
    manifest.minimum_vexil_version = std::move(minimum);
    return manifest;
}

// The check comes before the callbacks, so a refused mod has none of its content switched on.
// 1.5.0 is above the pretended 1.4.0 and is refused with no calls; 0.9.9 is below it and leads to
// two. A minimum of 1.4.0-rc is accepted by 1.4.0-dev.
TEST(ModManager, AModNeedingANewerProgramFailsToStartLoadingBeforeAnyContentCallback) {
    ModManager manager;
    // Registered before the handles are built, since each handle receives the manager's list of
    // content types.
    const std::size_t counted = manager.register_content_type({"counted.bin", true, &count_enabled});
    const Version saved = vexil::get_project_version();
    // The version is reached through a reference shared by the whole process, so the real value is
    // saved above and put back at the end of the test.
    vexil::get_project_version() = Version{1, 4, 0, "-dev"};
    const struct {
        Version minimum;
        vexil::mods::ModLoadError result;
        const char* text;
        int calls;
    } cases[] = {
        {{1, 5, 0, {}}, vexil::mods::ModLoadError::MinimumVersionNotMet, "1.5.0", 0},
        {{2, 0, 0, "-beta"}, vexil::mods::ModLoadError::MinimumVersionNotMet, "2.0.0-beta", 0},
        {{1, 4, 0, "-rc"}, vexil::mods::ModLoadError::Good, "", 2},
        {{0, 9, 9, {}}, vexil::mods::ModLoadError::Good, "", 2},
    };
    for (const auto& c : cases) {
        enabled_calls = 0;
        // The counted type is listed twice, so an accepted mod must give two calls, one for each
        // entry and not one for each distinct type.
        ModHandle mod(manager.content_types(), manifest_needing(c.minimum), {}, {}, {counted, counted}, {});
        // The placeholder address is there to be cleared. start_mod_load has to empty the list
        // whether it accepts the mod or refuses it.
        mod.section_load_addresses = {0x1000};
        std::string text;
        EXPECT_EQ(manager.start_mod_load(mod, text), c.result) << c.minimum.to_string();
        // The text is the required version when the mod is refused, and stays empty when it is
        // accepted.
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(enabled_calls, c.calls) << "each content type in the mod's list, in order";
        EXPECT_TRUE(mod.section_load_addresses.empty());
        EXPECT_TRUE(manager.code_mods_to_load().empty()) << "no mod is loaded for a game";
    }
    vexil::get_project_version() = saved;
}

// A code handle whose functions are numbered by their host address, with a fixed first event.
class FakeCodeHandle final : public vexil::mods::ModCodeHandle {
public:
    bool good() override { return true; }
    std::uint32_t get_api_version() override { return 1; }
    void set_imported_function(std::size_t, vexil::mods::FunctionRef) override {}
    std::uint32_t link_reference_symbols(const N64Vexil::Context&, std::string&) override { return 0; }
    // A base other than 0 makes it visible whether an event's number includes the offset or is
    // just its place in the mod.
    std::uint32_t get_base_event_index() override { return 10; }
    void set_local_section_address(std::size_t, std::uint32_t) override {}
    // The addresses are made up and serve only for comparison; calling such a function would
    // crash. Index 1 gives 0x1001.
    vexil::mods::FunctionRef get_function_ref(std::size_t index) override {
        return {reinterpret_cast<vexil_host_function_t>(0x1000 + index)};
    }
};

// Only the address of this function is used, as a native export that cannot be confused with the
// numbered ones.
void native_function(std::uint8_t*, vexil_context*) {}

TEST(ModRecord, RuntimeToggleFollowsTheContentItCarries) {
    ModManager manager;
    // Both types are registered with runtime toggling allowed; the built-in patch type supplies
    // the one that forbids it.
    const std::size_t toggles = manager.register_content_type({"toggles.bin", true});
    const std::size_t also = manager.register_content_type({"also.bin", true});
    const struct {
        std::vector<std::size_t> content;
        // A mod without content is toggleable. Otherwise all its types must allow it, so a single
        // patch beside a toggleable type is enough to rule it out.
        bool toggleable;
    } cases[] = {{{}, true}, {{toggles, also}, true}, {{toggles, manager.rom_patch_content_type()}, false}};
    for (const auto& c : cases) {
        const ModHandle mod(manager.content_types(), {}, {}, {}, c.content, {});
        EXPECT_EQ(mod.runtime_toggleable, c.toggleable) << c.content.size();
    }
}

TEST(ModRecord, ExportsAndEventsAreFoundByNameFirstEntryFirst) {
    ModManager manager;
    ModHandle mod(manager.content_types(), {}, {}, {}, {}, {});
    N64Vexil::Context& context = *mod.translator_context;
    // The functions get indices 0 to 3, with "shared" at both 1 and 2.
    for (const char* name : {"first", "shared", "shared", "third"}) {
        N64Vexil::Function function;
        function.name = name;
        context.functions.push_back(function);
    }
    // Index 3 is left out, so "third" exists as a function but not as an export.
    context.exported_funcs = {0, 1, 2};
    // "on_b" is added at places 1 and 3, to show which of the two a lookup by name returns.
    for (const char* name : {"on_a", "on_b", "on_c", "on_b"}) context.add_event(name);
    // The lookup tables are built from the context, so the functions, exports and events have to
    // be in it beforehand.
    mod.build_export_table();
    mod.build_event_table();
    mod.native_exports.emplace("shared", vexil::mods::FunctionRef{&native_function});
    mod.native_exports.emplace("native_only", vexil::mods::FunctionRef{&native_function});

    EXPECT_FALSE(mod.find_export("first")) << "without a code handle the mod's own exports are not bound";
    mod.code_handle = std::make_unique<FakeCodeHandle>();
    // Turns a missing result into 0, so that a failed lookup shows up as a wrong address and an
    // empty optional is not dereferenced.
    const auto address = [](const std::optional<vexil::mods::FunctionRef>& ref) {
        return ref ? reinterpret_cast<std::uintptr_t>(ref->function) : 0;
    };
    EXPECT_EQ(address(mod.find_export("first")), 0x1000u);
    // 0x1001 is the first "shared"; the second would give 0x1002.
    EXPECT_EQ(address(mod.find_export("shared")), 0x1001u) << "the mod's own export before a native one";
    EXPECT_EQ(mod.find_export("native_only")->function, &native_function);
    EXPECT_FALSE(mod.find_export("third")) << "not exported";
    EXPECT_FALSE(mod.find_export("missing"));

    // The repeated name is counted as well: the total is that of the entries, not of the distinct
    // names.
    EXPECT_EQ(mod.event_count(), 4u);
    // The base 10 plus place 2 gives 12. For "on_b" below, the first entry at place 1 gives 11,
    // where the later one would give 13.
    EXPECT_EQ(mod.find_event("on_c"), 12u);
    EXPECT_EQ(mod.find_event("on_b"), 11u);
    EXPECT_FALSE(mod.find_event("on_d"));
}

} // namespace mod_manager_test
