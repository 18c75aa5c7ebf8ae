/*
 * Leads from program start to a prepared game library. start locks the settings folder, opens the
 * log in it, lets take_rom settle on an edition and passes that edition to build_library; a failed
 * lock or ROM step ends the run with its own exit code. take_rom is a loop in which a refused file
 * turns into a PendingMessage for the next welcome page. One Ui spans the whole run, so its pages
 * share a window, while StepServices supplies the storing, the free-space figure and the library
 * work.
 */
#include "firstrun/first_run_step.h"

#include "firstrun/first_run_log.h"
#include "firstrun/rom_check.h"
#include "firstrun/rom_pages.h"
#include "firstrun/settings_lock.h"
#include "firstrun/ui_page_loop.h"
#include "firstrun/ui_script.h"
#include "gamedata/editions.h"
#include "platform/utf8.h"
#include "runtime/stored_roms.h"

#include <cstdio>

namespace zanth::firstrun {

namespace {

// 64 MiB. It only chooses the wording after a copy has failed; nothing is refused beforehand
// because of it.
constexpr uint64_t low_space_bytes = 67108864;
constexpr uint64_t mib = 1048576;

// The first runnable edition (R alone when it is set) whose stored copy passes its check.
const VersionInfo* stored_edition(const VersionInfo* requested) {
    // Refreshes the stored-copy state before the loop asks is_rom_valid about it; take_rom keeps
    // the same order after storing.
    vexil::check_stored_roms();
    for (const VersionInfo& version : editions()) {
        if (!version_runnable(version)) continue;
        if (requested != nullptr && requested != &version) continue;
        if (vexil::is_rom_valid(std::string(version.game_id))) return &version;
    }
    return nullptr;
}

// Prints nothing when no edition was requested and a window can open, since the welcome page then
// does the asking.
void hint_no_stored_rom(const VersionInfo* requested, bool window_can_open) {
    std::fflush(stdout);
    if (requested != nullptr) {
        std::fprintf(stderr,
                     "[zanth] no stored ROM for %s; pass --rom /path/to/rom.z64 (.n64/.v64 also accepted)\n",
                     std::string(requested->title).c_str());
    } else if (!window_can_open) {
        std::fprintf(stderr,
                     "[zanth] no stored ROM; pass --rom /path/to/%s.z64 (.n64/.v64 also accepted)\n"
                     "[zanth] this build runs:%s\n",
                     std::string(editions().front().short_id).c_str(), runnable_versions_text().c_str());
    }
    std::fflush(stderr);
}

} // namespace

// Whole mebibytes are shown, rounded down: 10000000 free bytes are below the limit and read as "9
// MB".
PendingMessage store_failure_message(const std::filesystem::path& settings_folder, uint64_t free_bytes) {
    if (free_bytes < low_space_bytes) {
        return {"Not enough disk space", "rom_disk_full",
                "The ROM is fine, but the app could not keep a copy of it in " +
                    platform::escaped_path(settings_folder) + ": only " + std::to_string(free_bytes / mib) +
                    " MB are free there. Free some space and choose the file again."};
    }
    return {
        "A copy of the ROM could not be saved", "rom_not_saved",
        "The ROM is fine, but the app could not keep a copy of it in " +
            platform::escaped_path(settings_folder) +
            ". Check that the folder is writable and the disk is not full, or start the app with --config "
            "FOLDER to use another place."};
}

// Reports on standard error and in the log before trying the window, so the message survives where
// no window opens. The caller's exit code is returned except when the page ends by the script
// timeout, which has a code of its own.
int show_message(Ui& ui, const std::string& page_id, const std::string& title, const std::string& text,
                 int exit_code) {
    // Standard output is flushed first so that its earlier lines come before this one when both
    // streams share a terminal.
    std::fflush(stdout);
    std::fprintf(stderr, "[zanth] %s: %s\n", title.c_str(), text.c_str());
    std::fflush(stderr);
    log("%s: %s", title.c_str(), text.c_str());
    if (!ui.open_window()) return exit_code;
    ui::Page page(page_id, title, ui::kind_red, text);
    page.buttons = {{"quit", "Quit", true}};
    const ui::PageResult result = ui::run_page(ui.window, page, {});
    ui.window.close();
    return result.id == ui::result_timeout ? exit_script_timeout : exit_code;
}

// For errors met outside start: it builds throwaway Params and a Ui of its own, with just the two
// window settings filled in.
int fatal(const std::string& title, const std::string& text, bool window, bool hidden, int exit_code) {
    Params params;
    params.window = window;
    params.hidden = hidden;
    Ui ui(&params);
    const int status = show_message(ui, "fatal", title, text, exit_code);
    ui.window.close();
    return status;
}

// Returns 0 with *selected set, or an exit code with *selected untouched. A ROM given in params is
// tried first, ahead of any stored copy; after that each pass without a path looks for a stored
// copy before it asks the player.
int take_rom(Ui& ui, const Params& params, const VersionInfo** selected, const StepServices& services) {
    const VersionInfo* requested = params.version.empty() ? nullptr : find_version(params.version);
    std::filesystem::path rom = params.rom;
    PendingMessage pending;
    while (true) {
        if (rom.empty()) {
            if (const VersionInfo* stored = stored_edition(requested)) {
                *selected = stored;
                return 0;
            }
            const bool window = ui.open_window();
            hint_no_stored_rom(requested, window);
            if (!window) return exit_no_rom;
            int exit_code = exit_quit;
            if (!ui.welcome_page(pending.title, pending.page_id, pending.text, rom, exit_code))
                return exit_code;
            // Starts over rather than falling through: a path that is still empty leads back to
            // the stored-copy check, and a filled one to the ROM check.
            continue;
        }

        const RomCheck check = rom_report(rom);
        const std::string_view page_id = rom_page_id(static_cast<int>(check.result));
        // The id is a string_view, which need not end in a null byte, hence the explicit length.
        log("ROM offered: %s -> %.*s", platform::escaped_path(rom).c_str(), static_cast<int>(page_id.size()),
            page_id.data());
        if (check.result != RomCheckResult::ok) {
            // Editions are compared by address here and in stored_edition, so requested has to
            // point at the table's own entry, not at a copy.
            pending = {std::string(rom_page_title(static_cast<int>(check.result))), std::string(page_id),
                       check.text};
        } else if (requested != nullptr && requested != check.version) {
            pending = {"That is another version", "rom_other_version",
                       "That ROM is " + std::string(check.version->title) + ", but --version " +
                           params.version + " asks for " + std::string(requested->title) + "."};
        } else {
            const std::string game_id(check.version->game_id);
            const int stored = services.store_rom(game_id, rom);
            vexil::check_stored_roms();
            // A zero from store_rom is not enough: the copy is checked again as stored, and one
            // that does not pass is reported like a failed save.
            if (stored == 0 && vexil::is_rom_valid(game_id)) {
                *selected = check.version;
                return 0;
            }
            pending =
                store_failure_message(params.settings_folder, services.free_space(params.settings_folder));
        }

        std::fflush(stdout);
        std::fprintf(stderr, "[zanth] %s\n", pending.text.c_str());
        std::fflush(stderr);
        log("%s", pending.text.c_str());
        // With no window there is nobody to ask for another file, so the first refusal ends the
        // run.
        if (!ui.open_window()) return exit_no_rom;
        // Without this the same refused file would be checked again forever.
        rom.clear();
    }
}

int start(const Params& params, const VersionInfo** selected, const StepServices& services) {
    Ui ui(&params);
    std::string lock_error;
    switch (lock_settings_folder(params.settings_folder / lock_file_name, lock_error)) {
    case lock_busy:
        return show_message(ui, already_running_id, already_running_title,
                            already_running_text(params.settings_folder), exit_already_running);
    case lock_failed:
        return show_message(ui, folder_not_writable_id, folder_not_writable_title,
                            folder_not_writable_text(lock_error, params.settings_folder),
                            exit_folder_not_writable);
    default:
        break;
    }
    // Opened only once the folder lock is held, so an instance that finds the folder busy does not
    // append to the running one's log.
    open_log(params.settings_folder);
    log("start: config %s, ui %s%s", platform::escaped_path(params.settings_folder).c_str(),
        params.window ? "window" : "console", ui::scripted() ? ", scripted" : "");

    int status = take_rom(ui, params, selected, services);
    // *selected may be read only after status 0, because take_rom sets it on no other path.
    if (status == 0) {
        log("ROM: %s", std::string((*selected)->title).c_str());
        status = build_library(ui, params, **selected, services.library);
    }
    ui.window.close();
    return status;
}

} // namespace zanth::firstrun
