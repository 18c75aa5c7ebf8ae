// The demo run with mods in its settings folder: the scan at the runtime's start opens what it finds
// and says what it skipped or could not open, and the game still passes every one of its checks; an
// offline-translated mod replaces one of the game's routines and a ROM patch changes a ROM word.
#include "demo_console.h"
#include "demo_run.h"
#include "demo/rom_pattern.h"
#include "tests/mods/bps_writer.h"
#include "tests/mods/mod_packages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace mods_run_test {

namespace fs = std::filesystem;
using demo_test::demo_rom;
using demo_test::DemoRun;
using zanth_test::ProgramRun;

TEST_F(DemoRun, TheScanOfTheModsFolderReportsWhatItOpensSkipsAndRefuses) {
    const fs::path settings = temp_.path() / "settings";
    const fs::path mods = settings / "mods";
    mod_test::zip_package(mods / "demo_tools.nrm", {{"mod.json", mod_test::manifest("demo_tools")}});
    mod_test::zip_package(mods / "sequel_pack.nrm",
                          {{"mod.json", mod_test::manifest("sequel_pack", "sequel")}});
    zip_test::write_bytes(mods / "readme.txt", zip_test::as_bytes("Put mods here.\n"));

    const ProgramRun result = play(settings, {"--no-ui", "--rom", demo_rom.string()}, 1);
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    for (const std::string line :
         {"Opening mod demo_tools\n", "Opening mod sequel_pack\n", "Skipping non-mod readme.txt\n"}) {
        EXPECT_NE(result.out.find(line), std::string::npos) << line << result.out;
    }
    const std::string refused = "Error opening mod " + (mods / "sequel_pack.nrm").string() +
                                ": Mod is for a different game (sequel)\n";
    const std::size_t refused_at = result.out.find(refused);
    ASSERT_NE(refused_at, std::string::npos) << result.out;
    EXPECT_GT(refused_at, result.out.find("Opening mod demo_tools"))
        << "failures are reported after the scan";
    EXPECT_GT(refused_at, result.out.find("Skipping non-mod readme.txt"));
    EXPECT_EQ(result.out.find("Error opening mod " + (mods / "demo_tools.nrm").string()), std::string::npos);
    EXPECT_EQ(result.err.find("stand-in: mods"), std::string::npos) << result.err;
    EXPECT_TRUE(fs::is_directory(settings / "mod_config"));
    expect_demo_passed(settings, 1);
}

// A custom game mode is refused while its mod is disabled and the plain game runs instead; enabled
// through "mods.json", the game starts in it and the file records it as the mode started last.
TEST_F(DemoRun, AGameModeRunsOnlyOnceItsModIsEnabledAndIsRememberedAsTheLatest) {
    const fs::path settings = temp_.path() / "settings";
    mod_test::zip_package(
        settings / "mods" / "speedy.nrm",
        {{"mod.json", mod_test::manifest("speedy", "zanth1",
                                         R"(, "custom_gamemode": true, "enabled_by_default": false)")}});
    // "--game" takes the first edition registered under the id, which is the demo's USA 1.0.
    const fs::path rom = fs::path(ZANTH_BINARY_DIR) / "demo" / "demo-us-1.0.z64";
    const std::vector<std::string> words = {"--no-ui", "--rom",       rom.string(), "--game",
                                            "zanth1",  "--game-mode", "speedy"};
    const std::string refused =
        "Game mode \"speedy\" is disabled. Please enable it on the mods menu first.\n";

    const ProgramRun plain = play(settings, words, 1);
    ASSERT_EQ(plain.status, 0) << plain.out << plain.err;
    EXPECT_NE(plain.err.find(refused), std::string::npos) << plain.err;
    expect_demo_passed(settings, 1);

    zip_test::write_bytes(settings / "mods.json", zip_test::as_bytes(R"({"enabled_mods": ["speedy"]})"));
    const ProgramRun moded = play(settings, words, 2);
    ASSERT_EQ(moded.status, 0) << moded.out << moded.err;
    EXPECT_EQ(moded.err.find(refused), std::string::npos) << moded.err;
    EXPECT_EQ(moded.err.find("is not available"), std::string::npos) << moded.err;
    const zip_test::Bytes bytes = zip_test::read_bytes(settings / "mods.json");
    const std::string list(bytes.begin(), bytes.end());
    EXPECT_NE(list.find("\"latest_game_mode\": \"speedy\""), std::string::npos) << list;
    EXPECT_NE(list.find("\"enabled_mods\": [\n        \"speedy\"\n    ]"), std::string::npos) << list;
    expect_demo_passed(settings, 2);
}

// "demo_probe" replaces Mod_Probe by its offline library, which answers the configured option, and
// "demo_patch" changes the ROM word the game reads by PI DMA; the game passes every check.
TEST_F(DemoRun, ANativeModReplacesARoutineAndARomPatchChangesAWord) {
    const fs::path settings = temp_.path() / "settings";
    const fs::path mods = settings / "mods";
    const fs::path probe_files = ZANTH_DEMO_PROBE_FILES;
    mod_test::zip_package(
        mods / "demo_probe.offline.nrm",
        {{"mod.json", mod_test::manifest("demo_probe", "zanth1",
                                         R"(, "config_schema": {"options": [{"id": "probe_value", "name": )"
                                         R"("Probe value", "type": "Number", "default": 7}]})")},
         {"mod_syms.bin", zip_test::read_bytes(probe_files / "mod_syms.bin")},
         {"mod_binary.bin", zip_test::read_bytes(probe_files / "mod_binary.bin")}});
    fs::copy_file(ZANTH_DEMO_PROBE_V1, mods / "demo_probe.offline.so");
    zip_test::write_bytes(settings / "mod_config" / "demo_probe.json",
                          zip_test::as_bytes(R"({"mod_id": "demo_probe", "storage": {"probe_value": 1234}})"));

    const zip_test::Bytes rom = zip_test::read_bytes(demo_rom);
    zip_test::Bytes patched = rom;
    const std::uint8_t word[4] = {0x12, 0x34, 0x56, 0x78};
    std::copy(std::begin(word), std::end(word), patched.begin() + DEMO_PROBE_WORD_ROM);
    mod_test::zip_package(mods / "demo_patch.nrm", {{"mod.json", mod_test::manifest("demo_patch")},
                                                    {"patch.bps", bps_test::encode_bps(rom, patched)}});
    zip_test::write_bytes(settings / "mods.json",
                          zip_test::as_bytes(R"({"enabled_mods": ["demo_probe", "demo_patch"]})"));

    const ProgramRun result = play(settings, {"--no-ui", "--rom", demo_rom.string()}, 1);
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    // One section of 0x18 bytes (the option's name and three instructions) takes 0x20 and 1024 more
    // from guest 0x81000000, whose offset in guest memory is 0x01000000.
    for (const std::string line : {"Opening mod demo_probe.offline\n", "Loading mod demo_probe\n",
                                   "Loading mod demo_patch\n",
                                   "Initializing vexil heap at offset 0x01000420 with size 0x"}) {
        EXPECT_NE(result.out.find(line), std::string::npos) << line << result.out;
    }
    EXPECT_NE(result.err.find("Loaded native library " + (mods / "demo_probe.offline.so").string()),
              std::string::npos)
        << result.err;
    const DemoResults results = results_of(settings);
    EXPECT_EQ(results.mod_probe, 1234u) << "the configured value, through the mod's import";
    EXPECT_EQ(results.rom_word, 0x12345678u);
    expect_demo_passed(settings, 1);
}

// "demo_hooks" and "demo_listener", compiled for the console's CPU and translated as they load: the
// entry hook on Mod_Frame runs once per frame, its event reaches the listener with the block the hook
// keeps from the mod heap, and the replacement of Mod_Probe answers the configured option. A script
// reads the results record through the control console while the game runs; the results note the game
// copies between frames holds the counts equal to its frames, and every check passed.
TEST_F(DemoRun, TranslatedModsHookTheFrameRoutineAndTheirEventReachesTheListener) {
    const fs::path settings = temp_.path() / "settings";
    const fs::path mods = settings / "mods";
    fs::create_directories(mods);
    for (const std::string mod : {"demo_hooks", "demo_listener"})
        fs::copy_file(fs::path(ZANTH_DEMO_MODS) / (mod + ".nrm"), mods / (mod + ".nrm"));
    zip_test::write_bytes(settings / "mod_config" / "demo_hooks.json",
                          zip_test::as_bytes(R"({"mod_id": "demo_hooks", "storage": {"probe_value": 4321}})"));
    zip_test::write_bytes(
        settings / "mod_config" / "demo_listener.json",
        zip_test::as_bytes(R"({"mod_id": "demo_listener", "storage": {"listener_value": 8765}})"));
    zip_test::write_bytes(settings / "mods.json",
                          zip_test::as_bytes(R"({"enabled_mods": ["demo_hooks", "demo_listener"]})"));

    std::vector<std::string> words = {"--no-ui", "--control", "--no-keyboard", "--rom", demo_rom.string()};
    std::map<std::string, std::string> environment;
    prepare(settings, words, environment);
    demo_test::Console console(ZANTH_PROGRAM, words, environment);
    ASSERT_EQ(console.reply("ok ready"), "ok ready");
    ASSERT_TRUE(demo_test::game_reads_its_controllers(console));
    console.send("wait 15");
    ASSERT_TRUE(console.reply("ok wait").starts_with("ok wait frames="));

    constexpr std::size_t record_words = sizeof(DemoResults) / 4;
    console.send("peek 0x80500000 " + std::to_string(record_words));
    const std::string peeked = console.reply("ok peek 0x80500000 ");
    const std::size_t first = std::string("ok peek 0x80500000 ").size();
    ASSERT_EQ(peeked.size(), first + record_words * 9 - 1) << peeked;
    auto word = [&](std::size_t offset) {
        return static_cast<unsigned>(std::stoul(peeked.substr(first + offset / 4 * 9, 8), nullptr, 16));
    };
    // The game runs on while the console reads: a count may be one frame ahead of the one read before it.
    const unsigned frames = word(offsetof(DemoResults, frames));
    const unsigned hook_calls = word(offsetof(DemoResults, mod_hook_calls));
    EXPECT_GE(frames, 1u);
    EXPECT_LE(hook_calls - frames, 1u) << frames << " frames, " << hook_calls << " hook calls";
    EXPECT_LE(word(offsetof(DemoResults, mod_event_calls)) - hook_calls, 1u);
    EXPECT_EQ(word(offsetof(DemoResults, mod_value)), 8765u) << "the listener's option, while the block counts";
    EXPECT_EQ(word(offsetof(DemoResults, mod_probe)), 4321u) << "the hook mod's option, from Mod_Probe";

    // The results note is renewed every half second of console time early in the run; a game that never
    // writes one fails below after a bounded wait.
    auto note_ready = [&] {
        const std::optional<DemoResults> note = demo_test::read_results_note(settings / "saves" / "zanth1_pak1.mpk");
        return note && note->pak_boots == 1 && checks_done(*note);
    };
    for (int waits = 0; waits < 200 && !note_ready(); ++waits) {
        console.send("wait 30");
        if (console.reply("ok wait").empty()) break;
    }
    console.send("quit");
    EXPECT_EQ(console.reply("ok quit"), "ok quit");
    const ProgramRun result = console.wait();
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    for (const std::string line : {"Opening mod demo_hooks\n", "Opening mod demo_listener\n",
                                   "Loading mod demo_hooks\n", "Loading mod demo_listener\n"}) {
        EXPECT_NE(result.out.find(line), std::string::npos) << line << result.out;
    }
    EXPECT_LT(result.out.find("Loading mod demo_hooks\n"), result.out.find("Loading mod demo_listener\n"))
        << "the listener loads after the mod it depends on";
    const DemoResults results = results_of(settings);
    EXPECT_EQ(results.mod_hook_calls, results.frames);
    EXPECT_EQ(results.mod_event_calls, results.frames);
    EXPECT_EQ(results.mod_value, 8765u);
    EXPECT_EQ(results.mod_probe, 4321u);
    expect_demo_passed(settings, 1);
}

// An offline library that declares an interface version the program does not know stops the load: the
// player is told which mod failed and why, and the game does not start.
TEST_F(DemoRun, AnOfflineLibraryOfAnotherInterfaceVersionKeepsTheGameFromStarting) {
    const fs::path settings = temp_.path() / "settings";
    const fs::path mods = settings / "mods";
    const fs::path probe_files = ZANTH_DEMO_PROBE_FILES;
    mod_test::zip_package(mods / "demo_probe.offline.nrm",
                          {{"mod.json", mod_test::manifest("demo_probe")},
                           {"mod_syms.bin", zip_test::read_bytes(probe_files / "mod_syms.bin")},
                           {"mod_binary.bin", zip_test::read_bytes(probe_files / "mod_binary.bin")}});
    fs::copy_file(ZANTH_DEMO_PROBE_V2, mods / "demo_probe.offline.so");
    zip_test::write_bytes(settings / "mods.json", zip_test::as_bytes(R"({"enabled_mods": ["demo_probe"]})"));

    std::vector<std::string> words = {"--no-ui", "--rom", demo_rom.string()};
    std::map<std::string, std::string> environment;
    prepare(settings, words, environment);
    const std::string message = "Error loading mods:\n\nMod demo_probe: Failed to load mod code (Mod DLL has an "
                                "unsupported API version:demo_probe.offline.so:2)\n";
    zanth_test::ProgramProcess process(ZANTH_PROGRAM, words, environment, {"ZANTH_GAME_LIB"});
    // The program waits for another start request after telling the player; the test ends it once told.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    while (process.running() && process.errors().find(message) == std::string::npos &&
           std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    process.ask_to_quit();
    const ProgramRun result = checked(process.wait());
    EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
    EXPECT_NE(result.out.find("Loading mod demo_probe\n"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("Initializing vexil heap"), std::string::npos) << result.out;
    EXPECT_FALSE(demo_test::read_results_note(settings / "saves" / "zanth1_pak1.mpk").has_value())
        << "the game never ran";
}

} // namespace mods_run_test
