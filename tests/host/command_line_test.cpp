/*
 * Runs the command-line pass in-process on lists of arguments and checks what it produces: a
 * status, the text on stdout and stderr, and the values it set. Some values come back in a
 * StartupValues, while others land in process-wide places such as the launch options, the settings
 * overrides, the rides and the cheats. For that reason parse() resets the process-wide state
 * before each pass, and the fixture resets it again after each test. Many cases are rows of one
 * table; the later tests cover number reading, the early end at --features, and scripted presses
 * followed through time.
 */
#include "host/command_line.h"

#include "app/subsystem_links.h"
#include "host/launch_options.h"
#include "host/settings.h"
#include "input/cheats.h"
#include "input/ride.h"
#include "input/scripted_press.h"

#include <gtest/gtest.h>

#include <functional>

namespace command_line_test {

using zanth::LaunchOptions;
using zanth::StartupValues;

struct Outcome {
    // Empty when the program may go on; otherwise the exit status, 0 after --features and 2 for a
    // refused argument.
    std::optional<int> status;
    std::string out;
    std::string err;
    StartupValues values;
};

// What a pass of the command line sets for the whole process, back as the program starts with it.
void restore_start_state() {
    zanth::mutable_launch_options() = LaunchOptions{};
    // -1 takes an override away again, so the setting reads as if no flag had been given.
    zanth::settings::override_skip_intro(-1);
    zanth::settings::override_show_fps(-1);
    zanth::settings::override_volume(-1);
    zanth::ride::reset_rides();
    // Cheat flags turn cheats on for the run; no cheats file was read, so turning them off writes none.
    testing::internal::CaptureStdout();
    for (int i = 0; i < zanth::cheats::kCheatCount; ++i) {
        // Cheats that are off or not listed are passed over, so set_cheat() runs just for those a
        // pass turned on.
        if (zanth::cheats::is_listed(i) && zanth::cheats::is_on(i)) zanth::cheats::set_cheat(i, false);
    }
    testing::internal::GetCapturedStdout();
}

// Every test here leaves the process as it found it: later suites read the same options and settings.
class CommandLine : public testing::Test {
protected:
    void TearDown() override { restore_start_state(); }
};

// One full pass from a clean start: it resets the shared state, puts a program name in front as in
// argv, parses, and returns everything captured. What the pass set process-wide stays readable
// until the next parse() or the end of the test.
Outcome parse(std::vector<std::string> args) {
    zanth::startup::link_subsystems();
    // Must come before the captures below, as it captures stdout itself and gtest allows one such
    // capture at a time.
    restore_start_state();
    args.insert(args.begin(), "zanth");
    Outcome outcome;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    outcome.status = zanth::parse_command_line(args, outcome.values);
    outcome.err = testing::internal::GetCapturedStderr();
    outcome.out = testing::internal::GetCapturedStdout();
    return outcome;
}

// One command line with its expected result. The error text is compared whole, including the line
// ending, so a second message would fail the row.
struct Row {
    std::vector<std::string> args;
    std::optional<int> status;
    std::string err;
    std::function<void(const LaunchOptions&, const StartupValues&)> check;
};

// Used by the refused rows, which have no values to check; an empty std::function would throw when
// the loop calls it.
void no_check(const LaunchOptions&, const StartupValues&) {}

TEST_F(CommandLine, OptionTable) {
    const std::vector<Row> rows = {
        {{},
         std::nullopt,
         "",
         [](const LaunchOptions& o, const StartupValues& v) {
             // With no arguments the pass leaves the defaults: a tv type of -1 means none was
             // chosen, and no settings folder or rom to check is set.
             EXPECT_EQ(o.dl_log, 0);
             EXPECT_EQ(o.dl_every, 0);
             EXPECT_EQ(o.api, "auto");
             EXPECT_EQ(o.tv_type, -1);
             EXPECT_TRUE(v.settings_folder.empty());
             EXPECT_FALSE(v.check_rom.has_value());
         }},
        {{"--verbose"},
         std::nullopt,
         "",
         [](const LaunchOptions& o, const StartupValues&) {
             EXPECT_EQ(o.dl_log, 8);
             EXPECT_EQ(o.dl_every, 60);
         }},
        {{"--dl-log", "0", "--verbose"},
         std::nullopt,
         "",
         [](const LaunchOptions& o, const StartupValues&) {
             // An explicit --dl-log wins even at 0 and even when --verbose comes after it;
             // --verbose then fills in just the value not given.
             EXPECT_EQ(o.dl_log, 0);
             EXPECT_EQ(o.dl_every, 60);
         }},
        {{"--rom"}, 2, "--rom needs a value\n", no_check},
        {{"--rom", "game.z64", "--rom", "other.z64"},
         std::nullopt,
         "",
         [](const LaunchOptions&, const StartupValues& v) { EXPECT_EQ(v.rom, "other.z64"); }},
        {{"--rom", "\xff.z64"}, 2, "bad --rom \\xff.z64 (not UTF-8)\n", no_check},
        {{"--config", "\xc0\xaf"}, 2, "bad --config \\xc0\\xaf (not UTF-8)\n", no_check},
        {{"--config", ""},
         std::nullopt,
         "",
         [](const LaunchOptions&, const StartupValues& v) { EXPECT_TRUE(v.settings_folder.empty()); }},
        {{"--api", "vulkan"},
         std::nullopt,
         "",
         [](const LaunchOptions& o, const StartupValues&) { EXPECT_EQ(o.api, "vulkan"); }},
        {{"--api", "metal"},
         std::nullopt,
         "",
         [](const LaunchOptions& o, const StartupValues&) { EXPECT_EQ(o.api, "metal"); }},
        {{"--api", "Vulkan"}, 2, "bad --api Vulkan (auto|d3d12|vulkan|metal)\n", no_check},
        {{"--tv", "pal"},
         std::nullopt,
         "",
         [](const LaunchOptions& o, const StartupValues&) { EXPECT_EQ(o.tv_type, 0); }},
        {{"--tv", "ntsc"},
         std::nullopt,
         "",
         [](const LaunchOptions& o, const StartupValues&) { EXPECT_EQ(o.tv_type, 1); }},
        {{"--tv", "mpal"},
         std::nullopt,
         "",
         [](const LaunchOptions& o, const StartupValues&) { EXPECT_EQ(o.tv_type, 2); }},
        {{"--tv", "NTSC"}, 2, "bad --tv NTSC (pal|ntsc|mpal)\n", no_check},
        {{"--volume", "250"},
         std::nullopt,
         "",
         [](const LaunchOptions&, const StartupValues&) {
             // 250 is clamped to 100 and then divided by 100; -5 in the next row is clamped to 0
             // likewise.
             EXPECT_FLOAT_EQ(zanth::settings::volume(), 1.0f);
         }},
        {{"--volume", "-5"},
         std::nullopt,
         "",
         [](const LaunchOptions&, const StartupValues&) {
             EXPECT_FLOAT_EQ(zanth::settings::volume(), 0.0f);
         }},
        {{"--volume", "loud"}, 2, "bad --volume loud (0..100)\n", no_check},
        {{"--volume", "abc"}, 2, "bad --volume abc (0..100)\n", no_check},
        {{"--volume", "30"},
         std::nullopt,
         "",
         [](const LaunchOptions&, const StartupValues&) {
             EXPECT_FLOAT_EQ(zanth::settings::volume(), 0.3f);
         }},
        {{"--skip-intro", "--no-show-fps"},
         std::nullopt,
         "",
         [](const LaunchOptions&, const StartupValues&) {
             EXPECT_TRUE(zanth::settings::skip_intro());
             EXPECT_FALSE(zanth::settings::show_fps());
         }},
        {{"--present-size", "640x480"},
         std::nullopt,
         "",
         [](const LaunchOptions& o, const StartupValues&) {
             EXPECT_EQ(o.present_width, 640);
             EXPECT_EQ(o.present_height, 480);
         }},
        {{"--present-size", "640x"},
         std::nullopt,
         "",
         [](const LaunchOptions& o, const StartupValues&) {
             // A missing height isn't refused: it becomes 0 while the width stands.
             EXPECT_EQ(o.present_width, 640);
             EXPECT_EQ(o.present_height, 0);
         }},
        {{"--present-size", "640x480", "--present-size", "640"},
         std::nullopt,
         "",
         [](const LaunchOptions& o, const StartupValues&) {
             // A value without an 'x' clears both numbers, including those from the earlier good
             // option.
             EXPECT_EQ(o.present_width, 0);
             EXPECT_EQ(o.present_height, 0);
         }},
        {{"--seconds", "2.5", "--cull-extra", "1.5e0", "--audio-fifo", "1200", "--dl-trace", "-7",
          "--dump-every", "+3"},
         std::nullopt,
         "",
         [](const LaunchOptions& o, const StartupValues&) {
             // Fractions, exponents and either sign are accepted, and -7 isn't mistaken for
             // another option.
             EXPECT_DOUBLE_EQ(o.seconds, 2.5);
             EXPECT_FLOAT_EQ(o.cull_extra, 1.5f);
             EXPECT_EQ(o.audio_fifo, 1200);
             EXPECT_EQ(o.dl_trace, -7);
             EXPECT_EQ(o.dump_every, 3);
         }},
        {{"--no-keyboard", "--keyboard", "--no-pads", "--no-edge-fix", "--always-present", "--mute",
          "--no-pak", "--si-requeue", "--rumble-pak", "--null-audio", "--hidden", "--present-pair",
          "--control", "--developer", "--no-launcher", "--launcher"},
         std::nullopt,
         "",
         [](const LaunchOptions& o, const StartupValues&) {
             // --keyboard comes after --no-keyboard and undoes it, so the later flag holds.
             EXPECT_FALSE(o.no_keyboard);
             EXPECT_TRUE(o.no_pads);
             EXPECT_FALSE(o.edge_fix);
             EXPECT_TRUE(o.always_present && o.mute && o.no_pak && o.si_requeue && o.rumble_pak);
             EXPECT_TRUE(o.null_audio && o.hidden && o.present_pair && o.control && o.developer);
         }},
        {{"--dump-dir", "dumps", "--dump-frames", "1,2", "--lumara-dump-every", "3", "--lumara-dump-frames",
          "4", "--save-dir", "saves", "--wav", "out.wav", "--present-dump-every", "5"},
         std::nullopt,
         "",
         [](const LaunchOptions& o, const StartupValues&) {
             EXPECT_EQ(o.dump_dir, "dumps");
             // Frame lists are kept as text at this stage, commas included.
             EXPECT_EQ(o.dump_frames, "1,2");
             EXPECT_EQ(o.lumara_dump_every, 3);
             EXPECT_EQ(o.lumara_dump_frames, "4");
             EXPECT_EQ(o.save_dir, "saves");
             EXPECT_EQ(o.wav_path, "out.wav");
             EXPECT_EQ(o.present_dump_every, 5);
         }},
        {{"--texture-pack", "hud.lmz", "--texture-pack", "fonts"},
         std::nullopt,
         "",
         [](const LaunchOptions& o, const StartupValues&) {
             // Repeating --texture-pack adds to the list in order, unlike --rom above, where the
             // last value replaces the earlier one.
             EXPECT_EQ(o.texture_packs, (std::vector<std::filesystem::path>{"hud.lmz", "fonts"}));
         }},
        {{"--texture-pack"}, 2, "--texture-pack needs a value\n", no_check},
        {{"--check-rom", "a.z64", "--blob-hash", "b.z64", "--dump-blob", "c.bin", "--version", "us"},
         std::nullopt,
         "",
         [](const LaunchOptions&, const StartupValues& v) {
             // These options just store their values here; the pass goes on to the next argument
             // and the status stays empty.
             EXPECT_EQ(v.check_rom, std::filesystem::path("a.z64"));
             EXPECT_EQ(v.blob_hash, std::filesystem::path("b.z64"));
             EXPECT_EQ(v.dump_blob, std::filesystem::path("c.bin"));
             EXPECT_EQ(v.version, "us");
         }},
        {{"--rebuild-game", "--live-game", "--keep-game-work", "--game-lib", "lib.so", "--no-ui",
          "--build-game", "--controls-preset", "pad"},
         std::nullopt,
         "",
         [](const LaunchOptions&, const StartupValues& v) {
             EXPECT_TRUE(v.build.rebuild && v.build.live && v.build.keep_work);
             EXPECT_EQ(v.build.game_lib, "lib.so");
             EXPECT_TRUE(v.no_ui && v.build_game);
             EXPECT_EQ(v.controls_preset, "pad");
         }},
        {{"--res-scale", "2", "--fullscreen", "--aspect", "wide", "--windowed", "--draw-distance", "4"},
         std::nullopt,
         "",
         [](const LaunchOptions&, const StartupValues& v) {
             // Graphics options are queued in command-line order and not merged, so fullscreen
             // appears twice, and applying them in order ends with it at 0. The flags turn into
             // the text values 1 and 0.
             const std::vector<std::pair<std::string, std::string>> expected = {{"res_scale", "2"},
                                                                                {"fullscreen", "1"},
                                                                                {"aspect", "wide"},
                                                                                {"fullscreen", "0"},
                                                                                {"draw_distance", "4"}};
             // Stops here on a size mismatch, since the loop indexes both lists.
             ASSERT_EQ(v.graphics_overrides.size(), expected.size());
             for (size_t i = 0; i < expected.size(); ++i) {
                 EXPECT_EQ(v.graphics_overrides[i].key, expected[i].first);
                 EXPECT_EQ(v.graphics_overrides[i].value, expected[i].second);
             }
         }},
        {{"--aspect"}, 2, "--aspect needs a value\n", no_check},
        {{"--press", "2:A"}, 2, "bad --press 2:A\n", no_check},
        {{"--press", "2"}, 2, "bad --press 2\n", no_check},
        {{"--ride-step", "1/30"},
         std::nullopt,
         "",
         [](const LaunchOptions&, const StartupValues&) { EXPECT_TRUE(zanth::ride::step_requested()); }},
        {{"--ride-step"}, 2, "[zanth] ride: --ride-step supports only 1/30\n", no_check},
        {{"--ride-step", "1/60"}, 2, "[zanth] ride: --ride-step supports only 1/30\n", no_check},
        {{"--ride-record", "run.ride"},
         std::nullopt,
         "",
         [](const LaunchOptions&, const StartupValues&) {
             // The status line is compared at its two ends, so the fields between mode and path
             // may change without breaking this row.
             const std::string status = zanth::ride::status_line();
             EXPECT_TRUE(status.starts_with("mode=rec-armed ")) << status;
             EXPECT_TRUE(status.ends_with(" path=run.ride")) << status;
             zanth::ride::stop();
         }},
        {{"--ride-play", "no-such.ride"},
         2,
         "[zanth] ride: can't read no-such.ride (input-file)\n",
         no_check},
        {{"--unlock-levels", "--slow-motion"},
         std::nullopt,
         "",
         [](const LaunchOptions&, const StartupValues&) {
             // The checks go by cheat index: --unlock-levels is 0 and --slow-motion is 2.
             EXPECT_TRUE(zanth::cheats::is_on(0));
             EXPECT_TRUE(zanth::cheats::is_on(2));
         }},
        {{"--hfr-tags"}, 2, "--hfr-tags needs a value\n", no_check},
        {{"--Verbose"}, 2, "unknown argument --Verbose\n", no_check},
        {{"--verbose", "extra"}, 2, "unknown argument extra\n", no_check},
    };
    for (const Row& row : rows) {
        std::string joined;
        // The whole command line goes into the trace, since many rows share a first argument.
        for (const std::string& arg : row.args) joined += arg + " ";
        SCOPED_TRACE(joined);
        const Outcome outcome = parse(row.args);
        EXPECT_EQ(outcome.status, row.status);
        EXPECT_EQ(outcome.err, row.err);
        // No row may print to stdout, whether it is accepted or refused.
        EXPECT_EQ(outcome.out, "");
        // Has to run before the next parse(), which resets the process-wide options it reads.
        row.check(zanth::launch_options(), outcome.values);
    }
}

// A number option takes a value that begins with a number, read up to the first other character, and an
// option that takes a value does not go without one: a value with no number, or none, ends the pass with
// status 2 and one line naming the option. A value in range is for the option to judge later; out of
// range the option keeps its own rule (--volume clamps).
TEST_F(CommandLine, NumberOptionsTakeLeadingNumbersAndValueOptionsTheirValue) {
    struct Refused {
        std::vector<std::string> args;
        std::string err;
    };
    // An empty value is printed as it is, hence the two spaces in the --cull-extra line. A value
    // option at the very end is refused even when a good option came before it.
    const Refused refused[] = {
        {{"--res-scale", "abc"}, "bad --res-scale abc (a whole number)\n"},
        {{"--msaa", "x"}, "bad --msaa x (a whole number)\n"},
        {{"--volume"}, "--volume needs a value\n"},
        {{"--volume", "%50"}, "bad --volume %50 (0..100)\n"},
        {{"--res-scale", "2", "--msaa"}, "--msaa needs a value\n"},
        {{"--window", "x720"}, "bad --window x720 (auto, or WIDTHxHEIGHT)\n"},
        {{"--window", "wide"}, "bad --window wide (auto, or WIDTHxHEIGHT)\n"},
        {{"--dump-every", "x"}, "bad --dump-every x (a whole number)\n"},
        {{"--seconds", "s5"}, "bad --seconds s5 (a number)\n"},
        {{"--cull-extra", ""}, "bad --cull-extra  (a number)\n"},
        {{"--press", "a:A:1"}, "bad --press a:A:1\n"},
        {{"--press", "1:A:"}, "bad --press 1:A:\n"},
        {{"--hfr-cut-angle", "wide"}, "bad --hfr-cut-angle wide (a number)\n"},
        {{"--hfr-cut-jump", "8:x"}, "bad --hfr-cut-jump 8:x (a number, or two joined by ':')\n"},
        {{"--hud-debug"}, "--hud-debug needs a value\n"},
    };
    for (const Refused& row : refused) {
        SCOPED_TRACE(row.args.front());
        const Outcome outcome = parse(row.args);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.err, row.err);
        EXPECT_EQ(outcome.out, "");
    }

    // Trailing characters don't spoil a number: "2x", "25deg" and "50%" are all accepted. The
    // graphics values are queued with their tails, so "1280x720p" is expected back whole.
    const Outcome taken = parse({"--window", "auto", "--window", "1280x720p", "--res-scale", "2x", "--msaa",
                                 "16", "--hfr-cut-jump", "8:40", "--hfr-cut-angle", "25deg", "--seconds",
                                 "-1e1s", "--audio-fifo", "1e3", "--volume", "50%", "--game"});
    EXPECT_EQ(taken.status, std::nullopt);
    EXPECT_EQ(taken.err, "");
    // The graphics options read their values when they take them, as the settings file's are read.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"window", "auto"}, {"window", "1280x720p"}, {"res_scale", "2x"}, {"msaa", "16"}};
    ASSERT_EQ(taken.values.graphics_overrides.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(taken.values.graphics_overrides[i].key, expected[i].first);
        EXPECT_EQ(taken.values.graphics_overrides[i].value, expected[i].second);
    }
    // "-1e1s" is read as a real number, exponent included, up to the 's'.
    EXPECT_DOUBLE_EQ(zanth::launch_options().seconds, -10.0);
    // A whole number has no exponent, so reading "1e3" stops at the 'e' and gives 1.
    EXPECT_EQ(zanth::launch_options().audio_fifo, 1);
    EXPECT_FLOAT_EQ(zanth::settings::volume(), 0.5f);
    // The space is one more character that ends the number: 5 / 100 = 0.05.
    EXPECT_EQ(parse({"--volume", "5 "}).status, std::nullopt);
    EXPECT_FLOAT_EQ(zanth::settings::volume(), 0.05f);
}

TEST_F(CommandLine, FeaturesEndThePassWhereItStands) {
    const std::string lines = "frontend=0\nmenu=1\nride_step=unsupported\n";
    // The second row has an aspect of "nonsense", which is queued as text without being judged,
    // and a bad --api that stands after --features and so is not reached. The unknown option in
    // the third row goes unreported for the same reason.
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"--features"},
                                               {"--aspect", "nonsense", "--features", "--api", "bad"},
                                               {"--features", "--bogus"}}) {
        const Outcome outcome = parse(args);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.out, lines);
        EXPECT_EQ(outcome.err, "");
    }
    // The step pre-pass runs first, so a bad step value fails even after --features.
    const Outcome late_step = parse({"--features", "--ride-step", "1/60"});
    // Status 2 with an empty stdout shows that the feature lines weren't printed before the
    // refusal.
    EXPECT_EQ(late_step.status, 2);
    EXPECT_EQ(late_step.out, "");
    EXPECT_EQ(late_step.err, "[zanth] ride: --ride-step supports only 1/30\n");
}

TEST_F(CommandLine, PressesReachInputInOrder) {
    // A press reads start:buttons:length, so "0:1:START:2" has start 0, length 2 and the button
    // name "1:START". An unknown name is reported but doesn't fail the pass, unlike a malformed
    // number.
    const Outcome outcome =
        parse({"--press", "2s:A+B:0.5s", "--press", "1:SRIGHT:3", "--press", "0:1:START:2"});
    ASSERT_EQ(outcome.status, std::nullopt);
    // The rows show that a press includes its start and excludes its end: A+B is down at 2.0 and
    // 2.49 and up at 2.5, and the stick held from 1 for 3 s is back at 0 at 4.0.
    struct Moment {
        double t;
        std::uint16_t buttons;
        float x;
    } rows[] = {
        // Only the middle press, whose "1:START" is no button: the value splits at its first and last ':'.
        {0.5, 0x0000, 0.0f},
        // A+B from 2 for 0.5 s (each number read up to the first other character), with the stick of the
        // press from 1.
        {2.0, 0xC000, 1.0f},
        {2.49, 0xC000, 1.0f},
        {2.5, 0x0000, 1.0f},
        {4.0, 0x0000, 0.0f},
    };
    for (const Moment& row : rows) {
        // The update works out the state for this time and the merge hands it over, so the order
        // matters. The merge takes references, so each row passes fresh zeros to keep the previous
        // row's result out.
        zanth::input::update_scripted_state(row.t);
        std::uint16_t buttons = 0;
        float x = 0.0f;
        float y = 0.0f;
        zanth::input::merge_scripted_state(buttons, x, y);
        EXPECT_EQ(buttons, row.buttons) << row.t;
        EXPECT_EQ(x, row.x) << row.t;
        EXPECT_EQ(y, 0.0f) << row.t;
    }
    EXPECT_NE(outcome.err.find("[zanth] unknown button 1:START\n"), std::string::npos);
}

} // namespace command_line_test
