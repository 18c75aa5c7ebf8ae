/*
 * Runs the console build as a single start-up step: lock the settings folder, open the log, settle
 * on an edition and a stored ROM, then load a current library or prepare one. An empty
 * `StepResult` lets the caller go on, while a value ends start-up with that status. `choose_rom`
 * follows the same rule and fills `edition` and `rom` only when it returns empty. Failures go
 * through `report` or straight to the error stream, and each yields its exit status.
 */
#include "host/app/startup_build.h"

#include "firstrun/build_run.h"
#include "firstrun/editions.h"
#include "firstrun/first_run_log.h"
#include "firstrun/library_loader.h"
#include "firstrun/recipe.h"
#include "firstrun/reuse.h"
#include "firstrun/rom_check.h"
#include "firstrun/settings_lock.h"
#include "host/platform/utf8.h"
#include "runtime/rom_selection.h"
#include "runtime/stored_roms.h"

#include <cstdio>

namespace zanth::startup {

namespace fs = std::filesystem;

namespace {

constexpr int kNoRom = 1;
constexpr int kNotPrepared = 4;
// Below this much free space a failed ROM copy is put down to a full disk.
constexpr uint64_t kRomCopySpace = 67108864;

std::string utf8(const fs::path& path) {
    return platform::printable_utf8(path.native());
}

// Returns the status it was given, so a caller can print, log and end in one statement. Standard
// output is flushed first to keep earlier lines ahead of the error when both streams share a
// terminal.
int report(const char* title, const std::string& text, int status) {
    std::fflush(stdout);
    std::fprintf(stderr, "[zanth] %s: %s\n", title, text.c_str());
    firstrun::log("%s: %s", title, text.c_str());
    return status;
}

// The message when the "--rom" file checked out but no stored copy could be made of it.
int report_not_stored(const fs::path& folder) {
    uint64_t free = firstrun::free_space(folder);
    // The limit is 64 MB in units of 1048576 bytes. With 50000000 bytes free the message names 47
    // MB, as the division rounds down; with exactly 67108864 free the general message below is
    // used instead.
    if (free < kRomCopySpace) {
        return report("Not enough disk space",
                      "The ROM is fine, but the app could not keep a copy of it in " + utf8(folder) +
                          ": only " + std::to_string(free / 1048576) +
                          " MB are free there. Free some space and choose the file again.",
                      kNoRom);
    }
    return report(
        "A copy of the ROM could not be saved",
        "The ROM is fine, but the app could not keep a copy of it in " + utf8(folder) +
            ". Check that the folder is writable and the disk is not full, or start the app with --config "
            "FOLDER to use another place.",
        kNoRom);
}

// The ROM to build from: the stored copy of the "--rom" file when given (the copy is made
// now), else the first valid stored copy.
StepResult choose_rom(const Startup& startup, const VersionInfo* chosen, const VersionInfo*& edition,
                      fs::path& rom) {
    const fs::path& folder = startup.values.settings_folder;
    // Set before any stored copy is written, checked or looked up, because the calls below work on
    // the copies kept for this folder.
    vexil::set_config_folder(folder);
    const fs::path& given = startup.values.rom;
    // A "--rom" file is binding: when it is refused or cannot be stored, the function ends with an
    // error and does not fall back to an older stored copy.
    if (!given.empty()) {
        RomCheck check = rom_report(given);
        firstrun::log("ROM offered: %s -> %.*s", utf8(given).c_str(),
                      static_cast<int>(rom_check_page_id(check.result).size()),
                      rom_check_page_id(check.result).data());
        if (check.result != RomCheckResult::ok) return report("The ROM cannot be used", check.text, kNoRom);
        // Editions are compared by address, so `chosen` and `check.version` must point at the same
        // table entries that `editions()` gives. The message reads the "--version" text without a
        // test, which relies on `chosen` being set only when that option was given.
        if (chosen != nullptr && chosen != check.version) {
            return report("That is another version",
                          "That ROM is " + std::string(check.version->title) + ", but --version " +
                              *startup.values.version + " asks for " + std::string(chosen->title) + ".",
                          kNoRom);
        }
        const std::string game_id(check.version->game_id);
        vexil::RomValidationResult stored = vexil::select_rom(given, game_id);
        vexil::check_stored_roms();
        // Two conditions have to hold: the copy was reported good, and the stored file passes the
        // check made after it was written. Either failure is reported as a storage problem, since
        // the offered file itself had already been accepted.
        if (stored != vexil::RomValidationResult::Good || !vexil::is_rom_valid(game_id)) {
            return report_not_stored(folder);
        }
        edition = check.version;
        rom = vexil::stored_rom_path(game_id);
        return std::nullopt;
    }
    vexil::check_stored_roms();
    // The table's order decides between several stored ROMs. If the second and third editions are
    // both runnable and have valid copies, the second is taken, unless `chosen` names the third.
    for (const VersionInfo& version : editions()) {
        if (!version_runnable(version) || (chosen != nullptr && chosen != &version)) continue;
        std::string game_id(version.game_id);
        if (vexil::is_rom_valid(game_id)) {
            edition = &version;
            rom = vexil::stored_rom_path(game_id);
            return std::nullopt;
        }
    }
    std::fflush(stdout);
    if (chosen != nullptr) {
        std::fprintf(stderr,
                     "[zanth] no stored ROM for %s; pass --rom /path/to/rom.z64 (.n64/.v64 also accepted)\n",
                     std::string(chosen->title).c_str());
    } else {
        // The example file name comes from the first edition, so the table must not be empty here.
        std::fprintf(stderr,
                     "[zanth] no stored ROM; pass --rom /path/to/%s.z64 (.n64/.v64 also accepted)\n"
                     "[zanth] this build runs:%s\n",
                     std::string(editions().front().short_id).c_str(), runnable_versions_text().c_str());
    }
    return kNoRom;
}

} // namespace

StepResult build_game_once(const Startup& startup, const VersionInfo* chosen) {
    // An empty result sends start-up on to its next step, with neither the lock nor the log
    // touched.
    if (!startup.values.build_game) return std::nullopt;
    const fs::path& folder = startup.values.settings_folder;
    std::string lock_error;
    // Taken before the log is opened, so a start that finds the folder busy does not open the log
    // another process may be writing. Nothing in this function gives the lock back, so it also
    // covers the ROM copy and the build.
    int lock = firstrun::lock_settings_folder(folder / firstrun::lock_file_name, lock_error);
    if (lock == firstrun::lock_busy) {
        return report(firstrun::already_running_title, firstrun::already_running_text(folder),
                      firstrun::exit_already_running);
    }
    if (lock == firstrun::lock_failed) {
        return report(firstrun::folder_not_writable_title,
                      firstrun::folder_not_writable_text(lock_error, folder),
                      firstrun::exit_folder_not_writable);
    }
    firstrun::open_log(folder);
    firstrun::log("start: config %s, ui console", utf8(folder).c_str());

    const VersionInfo* edition = nullptr;
    fs::path rom;
    if (StepResult end = choose_rom(startup, chosen, edition, rom)) return end;
    const std::string title(edition->title);
    firstrun::log("ROM: %s", title.c_str());

    firstrun::Params params;
    params.settings_folder = folder;
    // This is the path as given, empty without "--rom". The stored copy chosen above goes to
    // `prepare` as a separate argument.
    params.rom = startup.values.rom;
    params.version = startup.values.version.value_or("");
    firstrun::BuildOptions& options = params.build;
    options.rebuild = startup.values.build.rebuild;
    options.keep_work = startup.values.build.keep_work;
    options.game_lib = startup.values.build.game_lib;
    options.live = startup.values.build.live;
    firstrun::ReuseServices services{
        [](std::string_view code_class) { return firstrun::recipe_exists(code_class); },
        firstrun::load_library};

    std::string message;
    firstrun::ReuseRequest request{folder, firstrun::resources_folder, options.game_lib, options.rebuild};
    // This call both decides and loads: on true the library is already in the process and nothing
    // is left to build. On false `message` holds the reason, which is logged below.
    if (firstrun::load_if_current(*edition, request, services, message)) {
        // A library named on the command line was loaded because it was asked for, so the line
        // about being current is left out for it.
        if (options.game_lib.empty()) firstrun::log("the game library is current: no build needed");
    } else {
        firstrun::log("the game library has to be built: %s", message.c_str());
        // An explicit library that does not load is not built over.
        bool prepared =
            options.game_lib.empty() && firstrun::prepare(*edition, rom, params, options, services, message);
        // For an explicit library `prepare` was never called, so `message` still holds the reason
        // from the load attempt; otherwise it is the text `prepare` was given to fill.
        if (!prepared) {
            std::fflush(stdout);
            std::fprintf(stderr, "[zanth] cannot prepare the game for %s:\n%s\n", title.c_str(),
                         message.c_str());
            return kNotPrepared;
        }
    }
    std::printf("[zanth] game library ready\n");
    std::fflush(stdout);
    // Zero is still a value, not an empty result, so start-up ends here with success and the game
    // is not started.
    return 0;
}

} // namespace zanth::startup
