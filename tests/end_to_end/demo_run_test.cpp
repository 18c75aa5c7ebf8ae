// The demo game run by the real program from a demo ROM under Xvfb: the first start takes the ROM
// in, builds the game library and runs the game; later starts reuse the library; a library given on
// the command line or in ZANTH_GAME_LIB runs it as well. The game's own checks (threads, queues,
// timers, retraces, cartridge DMA, controllers, Controller Pak, audio and graphics tasks) report
// through the results note it keeps in the Controller Pak; the audio goes to a WAV file that sox
// measures. The runs whose subject is not the first build start from the library the build made.
#include "demo/audio_commands.h"
#include "demo_library.h"
#include "demo_run.h"
#include "tests/firstrun/run_tool.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace demo_run_test {

namespace fs = std::filesystem;
using demo_test::demo_rom;
using demo_test::DemoRun;
using zanth_test::ProgramRun;

const std::string stored_rom_name = "zanth1.demo.us11.z64";
const std::string library_name = "zanth1_game_us11.so";
const std::string build_line = "[first-run] building the game library for Orlavel demo (USA, 1.1)";

constexpr unsigned button_a = 0x8000;
constexpr unsigned button_b = 0x4000;

// The tone the game plays: a 440 Hz triangle wave at an eighth of full scale in both channels
// (tools/setup.sh installs sox). The file holds every buffer the game queued: at least those of the
// `audio_tasks` its results counted.
void expect_demo_tone(const fs::path& wav, unsigned audio_tasks) {
    EXPECT_EQ(fixtures::run_tool({"soxi", "-c", wav.string()}).out, "2\n");
    EXPECT_EQ(fixtures::run_tool({"soxi", "-r", wav.string()}).out, "32000\n");
    EXPECT_EQ(fixtures::run_tool({"soxi", "-b", wav.string()}).out, "16\n");
    ASSERT_GT(audio_tasks, 0u);
    EXPECT_GE(std::stoul(fixtures::run_tool({"soxi", "-s", wav.string()}).out),
              static_cast<unsigned long>(audio_tasks) * DEMO_AUDIO_FRAMES);
    for (const char* channel : {"1", "2"}) {
        const fixtures::ToolRun stat =
            fixtures::run_tool({"sox", wav.string(), "-n", "remix", channel, "stat"});
        auto value = [&](const std::string& name) {
            const std::size_t at = stat.err.find(name);
            return at == std::string::npos ? -1.0 : std::stod(stat.err.substr(stat.err.find(':', at) + 1));
        };
        // A triangle's RMS is its peak over the square root of 3; sox's rough frequency comes from zero
        // crossings and slopes, near the tone but not on it for this shape.
        EXPECT_NEAR(value("RMS     amplitude"), 0.125 / 1.7320508, 0.01) << "channel " << channel;
        EXPECT_NEAR(value("Rough   frequency"), 440.0, 60.0) << "channel " << channel;
    }
}

// Whether the verbose status lines show the game reading its pads while a press held them from `from`
// to `to` seconds of the window's time. Each line gives its time to a tenth of a second and the count
// of reads so far; a line is printed after the pads were set for its time. Between two lines inside
// the press the count grew by two or more: the second of those reads began after the first line, so it
// saw the pads as they were set at or after that line's time, and before the second line's.
bool pads_read_during(const std::string& out, double from, double to) {
    const std::string status = "[zanth] status t=";
    std::optional<unsigned long long> first;
    unsigned long long last = 0;
    for (std::size_t at = out.find(status); at != std::string::npos; at = out.find(status, at + 1)) {
        const std::string line = out.substr(at, out.find('\n', at) - at);
        const std::size_t input = line.find(" input=");
        const std::size_t slash = line.find('/', input);
        if (input == std::string::npos || slash == std::string::npos) continue;
        const double t = std::stod(line.substr(status.size()));
        if (t < from + 0.1 || t > to - 0.1) continue;
        const unsigned long long reads = std::stoull(line.substr(slash + 1));
        if (!first) first = reads;
        last = reads;
    }
    return first && last >= *first + 2;
}

TEST_F(DemoRun, AFreshFolderTakesInTheRomBuildsTheLibraryRunsTheGameAndTheNextStartReusesIt) {
    const fs::path settings = temp_.path() / "settings";
    const fs::path wav = temp_.path() / "run.wav";
    // Played until the game has seen the press begin and end, or, when its boot took so long that its
    // first pad read came after the press, for 20 s of its frames; and for 5 s of its frames at least, so
    // that the frames of its start whose audio task found the queue still full weigh little in the count
    // of audio buffers below (a game held back by a busy machine may have drawn only a few by the press's end).
    const ProgramRun first = play(
        settings, {"--rom", demo_rom.string(), "--press", "1.5:A:10", "--wav", wav.string(), "--verbose"}, 1,
        [](const DemoResults& r) {
            return checks_done(r) && r.buttons == 0 && (r.press_first_ms != 0 || r.frames >= 600) &&
                   r.frames >= 150;
        });
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    EXPECT_NE(first.out.find("[ui] page building: "), std::string::npos) << "the window shows the build";
    EXPECT_NE(first.out.find(build_line + " (one time"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("[first-run] done in "), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("Initializing vexil heap at offset 0x01000000 with size 0x1F000000\n"),
              std::string::npos)
        << "with no mods the heap takes everything from the mods' load address on\n"
        << first.out;
    EXPECT_TRUE(fs::exists(settings / stored_rom_name));
    EXPECT_TRUE(fs::exists(settings / "game" / library_name));
    EXPECT_NE(first.out.find("[zanth] input: wrote default bindings (preset zanth-xbox) to " +
                             (settings / "controls.cfg").string() + "\n"),
              std::string::npos)
        << first.out;
    EXPECT_EQ(zanth_test::read_whole(settings / "controls.cfg"),
              zanth_test::read_whole(fs::path(ZANTH_SOURCE_DIR) / "tests" / "input" / "data" /
                                     "default_controls.cfg"));
    EXPECT_NE(quit_line(first).find(" entry=2"), std::string::npos) << quit_line(first);
    EXPECT_EQ(quit_line(first).find(" gfx_tasks=0 "), std::string::npos) << quit_line(first);
    expect_demo_passed(settings, 1);

    // The press holds A from 1.5 s to 11.5 s after the window appeared (long, so that a game whose boot
    // is slow on a busy machine, or under a sanitizer, still reads it), and the game starts no earlier than
    // half a second after the window. When the game reads the pads depends on the machine, but no read sees
    // the press after it ended: at most 11 s of the game's own time (it starts later still by the time its
    // boot takes), and for at most the press's 10 s. The status lines tell whether the game read its pads
    // while the press held them; a machine busy enough to boot the game, or to stall its frames, past the
    // whole press leaves the press's timing unchecked.
    const DemoResults results = results_of(settings);
    expect_demo_tone(wav, results.audio_tasks);
    // An audio task runs in every frame unless the audio queue is full, so the buffers of the game's
    // frames must hold its 30 frames a second's worth of sound at the rate, or the device runs dry.
    constexpr unsigned game_frames_per_second = 30;
    EXPECT_GE(std::uint64_t{results.audio_tasks} * DEMO_AUDIO_FRAMES * game_frames_per_second * 10,
              std::uint64_t{results.frames} * DEMO_AUDIO_RATE * 9)
        << results.audio_tasks << " buffers of " << DEMO_AUDIO_FRAMES << " frames for " << results.frames
        << " game frames";
    if (results.press_first_ms == 0 && !pads_read_during(first.out, 1.5, 11.5)) {
        EXPECT_EQ(results.press_buttons, 0u);
        std::printf("the status lines show no read of the pads during the press: its timing goes unchecked\n");
    } else {
        EXPECT_EQ(results.press_buttons, button_a);
        ASSERT_NE(results.press_first_ms, 0u) << "the game read its pads during the press but never saw it\n"
                                              << first.out;
        const int first_seen = static_cast<int>(results.press_first_ms - results.start_ms);
        const int last_seen = static_cast<int>(results.press_last_ms - results.start_ms);
        // A read's time is taken after it returns, a little after the pads were sampled.
        constexpr int read_slack_ms = 100;
        EXPECT_GE(first_seen, 0);
        EXPECT_LE(first_seen, last_seen);
        EXPECT_LE(last_seen, 11000 + read_slack_ms);
        EXPECT_LE(last_seen - first_seen, 10000 + read_slack_ms);
    }

    // No ROM, no build; the pak note counts the second boot. With the intro skipped the host presses
    // B on the memory notice itself, and the game sees it.
    const ProgramRun second = play(settings, {"--skip-intro"}, 2, [](const DemoResults& r) {
        return checks_done(r) && r.press_buttons == button_b;
    });
    ASSERT_EQ(second.status, 0) << second.out << second.err;
    EXPECT_EQ(second.out.find("[first-run] building"), std::string::npos) << second.out;
    // The start line: run time, settings folder, graphics options, the general settings in effect (the
    // command line's skip_intro over the file's) and the graphics values in force.
    const std::size_t start_at = second.out.find("[zanth] start: ");
    ASSERT_NE(start_at, std::string::npos) << second.out;
    const std::string start_line = second.out.substr(start_at, second.out.find('\n', start_at) - start_at);
    EXPECT_TRUE(start_line.starts_with("[zanth] start: seconds=0.0 config=" + settings.string() +
                                       " gfx: aspect=16:9 window="))
        << start_line;
    EXPECT_NE(
        start_line.find(" preset=enhanced skip_intro=1 show_fps=0 volume=100% live: crop=1 fog=original "
                        "hud=1 aspect=1.778"),
        std::string::npos)
        << start_line;
    EXPECT_NE(second.out.find("[zanth] skip intro: legal screen + logos skipped (frame "), std::string::npos)
        << second.out;
    EXPECT_NE(second.out.find("[zanth] skip intro: pressing B on the Expansion Pak notice (frame "),
              std::string::npos)
        << second.out;
    EXPECT_NE(second.out.find("[zanth] music: song 1 loads over 1 channel(s) still reading the buffer (0 "
                              "fading): stopped without further events\n"),
              std::string::npos)
        << second.out;
    expect_demo_passed(settings, 2);
    EXPECT_EQ(results_of(settings).press_buttons, button_b);
}

TEST_F(DemoRun, OnTheConsoleTheSameStartNeedsNoWindow) {
    const fs::path settings = temp_.path() / "settings";
    const ProgramRun first = play(settings, {"--no-ui", "--rom", demo_rom.string()}, 1);
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    EXPECT_EQ(first.out.find("[ui] page"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find(build_line), std::string::npos) << first.out;
    expect_demo_passed(settings, 1);

    const ProgramRun second = play(settings, {"--no-ui", "--verbose"}, 2);
    ASSERT_EQ(second.status, 0) << second.out << second.err;
    EXPECT_EQ(second.out.find("[first-run] building"), std::string::npos) << second.out;
    EXPECT_NE(second.out.find("[zanth] GameEntry reached: main image in RDRAM matches a native inflate ("),
              std::string::npos)
        << second.out;
    expect_demo_passed(settings, 2);
}

float real(unsigned bits) {
    return std::bit_cast<float>(bits);
}

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// The view hooks on the demo's own routines: the far plane its frustum gets follows the draw
// distance (18,000 units at most), and its cull planes widen by the width factor of the aspect and the
// extra cull factor, while its frustum stays 4:3.
TEST_F(DemoRun, TheViewGetsTheScaledFarPlaneAndWideCullPlanes) {
    const fs::path settings = temp_.path() / "settings";
    ASSERT_TRUE(demo_test::copy_built_game(settings));
    const float wide = 16.0f / 9.0f / (4.0f / 3.0f);
    struct Case {
        std::vector<std::string> words;
        float far, factor;
    };
    const Case cases[] = {
        {{"--rom", demo_rom.string()}, 18000.0f, wide},
        {{"--draw-distance", "2x", "--aspect", "original"}, 6000.0f, 1.0f},
        {{"--draw-distance", "original", "--aspect", "16:9"}, 3000.0f, wide},
        {{"--draw-distance", "full", "--aspect", "16:9", "--cull-extra", "1.5"}, 18000.0f, wide * 1.5f},
    };
    unsigned boots = 0;
    for (const Case& c : cases) {
        std::vector<std::string> words{"--no-ui"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        SCOPED_TRACE(testing::PrintToString(words));
        const ProgramRun result = play(
            settings, words, ++boots, [](const DemoResults& r) { return checks_done(r) && r.view_far != 0; });
        ASSERT_EQ(result.status, 0) << result.out << result.err;
        expect_demo_passed(settings, boots);
        const DemoResults results = results_of(settings);
        EXPECT_EQ(real(results.view_far), c.far);
        EXPECT_EQ(real(results.cull_left), -1000.0f * c.factor);
        EXPECT_EQ(real(results.cull_right), 1000.0f * c.factor);
        char frustum[96];
        std::snprintf(frustum, sizeof frustum,
                      "frustum l -1000.000 r 1000.000 b -750.000 t 750.000 n 10.000 f %.1f)\n",
                      static_cast<double>(c.far));
        const std::string widened = "[zanth] widescreen: cull planes widened x";
        EXPECT_EQ(count_of(result.out, widened), c.factor == 1.0f ? 0u : 1u) << result.out;
        if (c.factor != 1.0f) {
            char line[64];
            std::snprintf(line, sizeof line, "%s%.3f (view 0x", widened.c_str(),
                          static_cast<double>(c.factor));
            EXPECT_NE(result.out.find(line), std::string::npos) << result.out;
            EXPECT_NE(result.out.find(frustum), std::string::npos) << result.out;
        }
    }
}

// The cheats on the demo's own routines. With unlock_levels the course-select hook opens every course
// the cursor reaches up to the ninth (the tenth keeps the game's lock); without it the first three are
// open. The game's own cheat flags read 1 while their cheats are on. The cursor walks all ten courses
// within 30 frames (a second) after the logos' 30.
TEST_F(DemoRun, CheatsOpenTheCoursesAndHoldTheGamesOwnFlags) {
    const fs::path settings = temp_.path() / "settings";
    ASSERT_TRUE(demo_test::copy_built_game(settings));
    struct Case {
        std::vector<std::string> words;
        unsigned courses_open, balance, slow_motion, restart;
    };
    const Case cases[] = {
        {{"--rom", demo_rom.string()}, 0x7, 0, 0, 0},
        {{"--unlock-levels"}, 0x1FF, 0, 0, 0},
        {{"--perfect-balance", "--slow-motion"}, 0x7, 1, 1, 0},
    };
    unsigned boots = 0;
    for (const Case& c : cases) {
        std::vector<std::string> words{"--no-ui"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        SCOPED_TRACE(testing::PrintToString(words));
        const ProgramRun result =
            play(settings, words, ++boots, [](const DemoResults& r) { return checks_done(r) && r.frames >= 65; });
        ASSERT_EQ(result.status, 0) << result.out << result.err;
        expect_demo_passed(settings, boots);
        const DemoResults results = results_of(settings);
        EXPECT_EQ(results.courses_open, c.courses_open);
        EXPECT_EQ(results.cheat_balance, c.balance);
        EXPECT_EQ(results.cheat_slow_motion, c.slow_motion);
        EXPECT_EQ(results.cheat_restart, c.restart);
        EXPECT_FALSE(fs::exists(settings / "cheats.cfg")) << "flags hold for one run and write no file";
    }
}

// The other editions, one per code layout, from the other two byte orders of a dump.
class DemoEditionRun : public DemoRun, public testing::WithParamInterface<const char*> {};

TEST_P(DemoEditionRun, RunsFromItsDumpOnTheConsole) {
    const fs::path settings = temp_.path() / "settings";
    const fs::path rom = fs::path(ZANTH_BINARY_DIR) / "demo" / GetParam();
    const ProgramRun result = play(settings, {"--no-ui", "--rom", rom.string()}, 1);
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    expect_demo_passed(settings, 1);
}

INSTANTIATE_TEST_SUITE_P(Editions, DemoEditionRun, testing::Values("demo-eu-1.1.n64", "demo-us-1.0.v64"));

TEST_F(DemoRun, ALibraryGivenOnTheCommandLineOrInTheEnvironmentRunsTheGame) {
    const fs::path builder = temp_.path() / "builder";
    const ProgramRun build = run(builder, {"--build-game", "--rom", demo_rom.string()});
    ASSERT_EQ(build.status, 0) << build.out << build.err;
    const fs::path library = builder / "game" / library_name;
    ASSERT_TRUE(fs::exists(library));
    EXPECT_FALSE(fs::exists(builder / "saves")) << "--build-game does not run the game";

    for (const bool from_environment : {false, true}) {
        SCOPED_TRACE(from_environment ? "ZANTH_GAME_LIB" : "--game-lib");
        const fs::path settings = temp_.path() / (from_environment ? "environment" : "command-line");
        fs::create_directories(settings);
        fs::copy_file(builder / stored_rom_name, settings / stored_rom_name);
        std::vector<std::string> words;
        std::map<std::string, std::string> environment;
        if (from_environment) {
            environment.emplace("ZANTH_GAME_LIB", library.string());
        } else {
            words.insert(words.end(), {"--game-lib", library.string()});
        }
        const ProgramRun result = play(settings, words, 1, checks_done, environment);
        ASSERT_EQ(result.status, 0) << result.out << result.err;
        EXPECT_EQ(result.out.find("[first-run] building"), std::string::npos) << result.out;
        EXPECT_FALSE(fs::exists(settings / "game")) << "a given library is used where it lies";
        expect_demo_passed(settings, 1);
    }
}

TEST_F(DemoRun, AChangedResourceFileMakesTheNextStartBuildAgainAndSaySo) {
    const fs::path bin = program_copy();
    const fs::path settings = temp_.path() / "settings";

    const ProgramRun first = run(settings, {"--build-game", "--rom", demo_rom.string()}, {}, bin / "zanth");
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    const ProgramRun again = run(settings, {"--build-game"}, {}, bin / "zanth");
    ASSERT_EQ(again.status, 0) << again.out << again.err;
    EXPECT_EQ(again.out.find("[first-run] building"), std::string::npos) << again.out;

    std::ofstream(bin / "resources" / "classes" / "us11" / "zanth1.host.toml", std::ios::app)
        << "# a comment changes the recipe's bytes\n";
    const ProgramRun changed = play(settings, {}, 1, checks_done, {}, bin / "zanth");
    ASSERT_EQ(changed.status, 0) << changed.out << changed.err;
    EXPECT_NE(changed.out.find(build_line +
                               " (one time, a few seconds to a minute; it needs your ROM and the "
                               "system compiler): the game library was built from other inputs "
                               "(app update, other ROM or recipe)\n"),
              std::string::npos)
        << changed.out;
    expect_demo_passed(settings, 1);
}

TEST_F(DemoRun, AGameEntryThatFailsEndsTheRunWithStatusOne) {
    // Without the host's osInitialize the game runs the library's own stand-in, a break.
    const fs::path bin = program_copy();
    const fs::path recipe = bin / "resources" / "classes" / "us11" / "zanth1.host.toml";
    std::string text = zanth_test::read_whole(recipe);
    const std::string mapping = "osInitialize = \"osInitialize_vexil\"\n";
    ASSERT_NE(text.find(mapping), std::string::npos);
    text.erase(text.find(mapping), mapping.size());
    std::ofstream(recipe, std::ios::trunc) << text;

    const fs::path settings = temp_.path() / "settings";
    const ProgramRun result = run_to_its_end(settings, {"--no-ui", "--rom", demo_rom.string()}, {}, bin / "zanth");
    EXPECT_FALSE(result.outlasted_limit) << "the run did not end at the break\n" << result.out;
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    EXPECT_NE(result.out.find("Encountered break at original vram 0x"), std::string::npos) << result.out;
    EXPECT_EQ(quit_line(result), "") << "the run ends at the break, not through the quit path";
}

TEST_F(DemoRun, ARunThatEndsBeforeAnyGraphicsTaskEndsWithStatusOne) {
    const fs::path settings = temp_.path() / "settings";
    ASSERT_TRUE(demo_test::copy_built_game(settings));
    const ProgramRun result = run(settings, {"--rom", demo_rom.string(), "--seconds", "0.3"});
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    EXPECT_NE(quit_line(result).find(" gfx_tasks=0 "), std::string::npos) << result.out;
    EXPECT_NE(quit_line(result).find(" entry=0"), std::string::npos) << quit_line(result);
}

TEST_F(DemoRun, WithoutADisplayTheRunEndsWithOneLineNamingTheCause) {
    const fs::path settings = temp_.path() / "settings";
    std::vector<std::string> words = {"--no-ui", "--rom", demo_rom.string()};
    std::map<std::string, std::string> environment;
    prepare(settings, words, environment);
    const ProgramRun result = checked(zanth_test::run_program_at(
        ZANTH_PROGRAM, words, environment, {"ZANTH_GAME_LIB", "DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}));
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    EXPECT_NE(result.err.find(
                  "[zanth] no display: DISPLAY is not set; run it in a desktop session or under xvfb-run\n"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(result.err.find("SDL_GetWindowWMInfo"), std::string::npos) << result.err;

    // A display that names no server: SDL starts on its offscreen driver, and the line says so.
    environment["DISPLAY"] = ":987";
    const ProgramRun unreachable = checked(zanth_test::run_program_at(
        ZANTH_PROGRAM, words, environment, {"ZANTH_GAME_LIB", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}));
    EXPECT_EQ(unreachable.status, 1) << unreachable.out << unreachable.err;
    EXPECT_NE(unreachable.err.find("[zanth] no display: the X display \":987\" could not be opened in 5 tries (SDL took "
                                   "its \"offscreen\" video driver); run it in a desktop session or under "
                                   "xvfb-run\n"),
              std::string::npos)
        << unreachable.err;
}

} // namespace demo_run_test
