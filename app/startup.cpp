/*
 * Turns the command line, the environment and the settings folder's files into the values that the
 * rest of start-up works from. The steps share one Startup: read_command_line fills it, and
 * prepare_settings_folder replaces its folder with an absolute one. The saves folder, general.cfg
 * and graphics.cfg are all found from that folder, so the steps that use them must come after it.
 * The launch options live outside Startup and are changed in place.
 */
#include "app/startup.h"

#include "firstrun/first_run_step.h"
#include "gfx/graphics_options.h"
#include "host/command_line.h"
#include "host/launch_options.h"
#include "host/settings.h"
#include "input/ride.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/utf8.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <system_error>

namespace zanth::startup {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSettingsFolderName = "ZANTH1-64Vexil";
constexpr int kSettingsFolderFailed = 7;

// Whether the settings-folder message may use the first-run window: ZANTH_UI decides when it
// exists (an empty value counts as no window), else the window unless "--no-ui" or "--control".
bool settings_failure_window(const StartupValues& values) {
    // With an empty value choice[0] is the terminating null, so the answer is false and the
    // options below are not consulted.
    if (const char* choice = std::getenv("ZANTH_UI")) return choice[0] == '1';
    return !values.no_ui && !launch_options().control;
}

int report_settings_folder_failure(const StartupValues& values, const fs::path& folder,
                                   const std::string& reason) {
    const std::string text =
        "The folder where the app keeps its settings, saves and game cannot be created:\n  " +
        platform::escaped_path(folder) + "\n(" + reason +
        ")\n\nMake sure you may write there, or start the app with --config FOLDER to use " +
        "another place.";
    // Lines already printed go out before the failure message.
    std::fflush(stdout);
    return firstrun::fatal("The settings folder cannot be created", text, settings_failure_window(values),
                           launch_options().hidden, kSettingsFolderFailed);
}

} // namespace

StepResult read_command_line(int argc, const char* const* argv, Startup& startup) {
    platform::setup_console();
    startup.words = platform::utf8_arguments(argc, argv);
    // A process can be started with no arguments at all, while later steps read words[0] as the
    // program path, so one word must exist.
    if (startup.words.empty()) startup.words.emplace_back("zanth");
    return parse_command_line(startup.words, startup.values);
}

StepResult prepare_settings_folder(Startup& startup) {
    fs::path folder = startup.values.settings_folder;
    // Choosing or resolving the folder can fail (no current folder, a marker that cannot
    // be examined); that is reported like a folder that cannot be created.
    try {
        // A folder given on the command line skips the search, and with it the look for a marker
        // file.
        if (folder.empty()) {
            std::string ignored_marker;
            folder = platform::settings_folder(startup.words[0], kSettingsFolderName, &ignored_marker);
            if (!ignored_marker.empty()) {
                std::fprintf(stderr, "[zanth] ignoring portable.txt in the current folder: %s\n",
                             ignored_marker.c_str());
            }
        }
        // Ties the folder to the current folder of this moment: "cfg" given in /home/x becomes
        // /home/x/cfg and stays so if the current folder changes later. This form of absolute
        // throws on failure, so it belongs inside the try.
        folder = fs::absolute(folder);
    } catch (const std::exception& error) {
        // The error's text may hold the folder's path as it was given.
        return report_settings_folder_failure(startup.values, folder, platform::escaped_text(error.what()));
    }
    // From here failure arrives through the error code instead of an exception, and the report
    // shows the absolute path.
    std::error_code error;
    if (!platform::create_private_folder(folder, error)) {
        return report_settings_folder_failure(startup.values, folder, error.message());
    }
    // Stored only once the folder exists, so a failed step leaves the value as the command line
    // gave it.
    startup.values.settings_folder = folder;
    return std::nullopt;
}

StepResult prepare_output_folders(const Startup& startup) {
    LaunchOptions& options = mutable_launch_options();
    // Only the path is set here; unlike the dump folder, the saves folder is not created in this
    // step.
    if (options.save_dir.empty()) options.save_dir = startup.values.settings_folder / "saves";
    if (!options.dump_dir.empty()) {
        std::error_code error;
        // The return value is also false when the folder was already there, so the error code
        // alone tells a failure.
        fs::create_directories(options.dump_dir, error);
        if (error) {
            std::fprintf(stderr, "[zanth] cannot create the --dump-dir folder %s (%s)\n",
                         platform::escaped_path(options.dump_dir).c_str(), error.message().c_str());
            return 2;
        }
    }
    return std::nullopt;
}

StepResult read_build_environment(Startup& startup) {
    BuildFlags& build = startup.values.build;
    const char* game_lib = std::getenv("ZANTH_GAME_LIB");
    // The command line wins over the variable, and an empty variable counts as unset. The null
    // test must stay first, before the text is looked at.
    if (game_lib && *game_lib && build.game_lib.empty()) {
        if (!platform::is_valid_utf8(game_lib)) {
            std::fprintf(stderr, "bad ZANTH_GAME_LIB %s (not UTF-8)\n",
                         platform::escaped_text(game_lib).c_str());
            return 2;
        }
        build.game_lib = platform::path_from_utf8(game_lib);
    }
    const char* live = std::getenv("ZANTH_LIVE");
    // The variable can only switch this on: "0" or an empty text leaves a flag from the command
    // line as it was.
    if (live && live[0] == '1') build.live = true;
    // Called in both cases, so that the final value is handed on even when it is false.
    ride::set_live(build.live);
    return std::nullopt;
}

void read_general_settings(const Startup& startup) {
    settings::load(startup.values.settings_folder);
}

StepResult read_graphics_settings(const Startup& startup) {
    const fs::path file = startup.values.settings_folder / "graphics.cfg";
    const bool writable = gfxopts::load(file);
    const std::vector<GraphicsOverride>& overrides = startup.values.graphics_overrides;
    for (const GraphicsOverride& option : overrides) {
        // Returning at the first rejected option also skips the save below, so graphics.cfg is not
        // rewritten with only part of the options.
        if (!gfxopts::apply_option(option.key, option.value)) {
            std::fprintf(stderr, "bad --%s %s\n", option.key.c_str(),
                         platform::escaped_text(option.value).c_str());
            return 2;
        }
    }
    if (!writable && !overrides.empty()) {
        // The file was named as unreadable when it was read; it is never replaced at start-up.
        std::fprintf(stderr,
                     "[zanth] %s could not be read: the graphics options of the command line hold "
                     "for this run only\n",
                     platform::escaped_path(file).c_str());
        std::fflush(stderr);
    }
    std::error_code error;
    // A file that could not be read is left alone whatever the options say. Otherwise the file is
    // written when the command line changed something or when there is none yet; an existing file
    // with no options given is not touched. The error-code form of exists reports trouble as false
    // rather than throwing.
    if (writable && (!overrides.empty() || !fs::exists(file, error))) gfxopts::save(file);
    return std::nullopt;
}

void print_start_summary(const Startup& startup) {
    // The volume is held as a fraction, so 0.75 prints as 75%.
    std::printf("[zanth] start: seconds=%.1f config=%s gfx: %s skip_intro=%d show_fps=%d volume=%.0f%% %s\n",
                launch_options().seconds, platform::escaped_path(startup.values.settings_folder).c_str(),
                gfxopts::summary().c_str(), settings::skip_intro() ? 1 : 0, settings::show_fps() ? 1 : 0,
                static_cast<double>(settings::volume()) * 100.0, gfxopts::live_summary().c_str());
    std::fflush(stdout);
}

} // namespace zanth::startup
