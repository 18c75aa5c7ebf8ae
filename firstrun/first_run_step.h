// The first-run step: this process alone takes the settings folder, a ROM of a runnable
// edition is found or taken in (stored copy, "--rom", or the first-run window) and kept in
// the settings folder, and the edition's game library is made ready. It gives `main` the
// edition to run or the status to end with.
#pragma once

#include "firstrun/first_run_ui.h"
#include "firstrun/library_preparation.h"
#include "firstrun/params.h"
#include "gamedata/version_info.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace zanth::firstrun {

// What the step needs of the runtime's stored ROMs and of the build pipeline.
struct StepServices {
    // Stores `rom` as the stored copy of the game `game_id`; 0 on success.
    std::function<int(const std::string& game_id, const std::filesystem::path& rom)> store_rom;
    // Bytes free on the volume that holds `folder`.
    std::function<uint64_t(const std::filesystem::path& folder)> free_space;
    LibraryServices library;
};

inline constexpr int exit_no_rom = 1;

// 0 with `selected` set once a runnable edition was chosen and its library is ready; else the
// exit status: 1, 4, 6, 7, 10 or 11.
int start(const Params& params, const VersionInfo** selected, const StepServices& services);

// The ROM intake: 0 with `selected` set, 1 without a usable ROM and no window to ask for one,
// or the welcome page's exit status (10 or 11).
int take_rom(Ui& ui, const Params& params, const VersionInfo** selected, const StepServices& services);

// Tells the player (standard error, first-run.log and, when the window can open, a page with
// Quit). Returns `exit_code`, or 11 when a script timed the page out.
int show_message(Ui& ui, const std::string& page_id, const std::string& title, const std::string& text,
                 int exit_code);

// show_message before anything else is set up (a settings folder that cannot be created).
int fatal(const std::string& title, const std::string& text, bool window, bool hidden, int exit_code);

// The message for a ROM that is fine but could not be stored, by the free space found.
struct PendingMessage {
    std::string title;
    std::string page_id;
    std::string text;
};
PendingMessage store_failure_message(const std::filesystem::path& settings_folder, uint64_t free_bytes);

} // namespace zanth::firstrun
