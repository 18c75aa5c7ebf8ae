// Making the chosen edition's game library ready: reused when current, else built on a
// thread of its own behind the building page (with Cancel), or on this thread in the
// console; a failed build becomes a page with Retry and Quit.
#pragma once

#include "firstrun/first_run_ui.h"
#include "firstrun/params.h"
#include "firstrun/ui_page.h"
#include "gamedata/version_info.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace zanth::firstrun {

// The two operations this needs of the reuse decision and of the build pipeline.
struct LibraryServices {
    // True when the library is current and loaded; false with the reason.
    std::function<bool(const VersionInfo& edition, const Params& params, const BuildOptions& options,
                       std::string& reason)>
        load_if_current;
    // Builds (when needed) and loads a current library from the stored ROM `rom`; false with
    // one text for the player. `options.progress` (may be null) receives stage, counters and
    // failure kind, and its cancel request stops the build.
    std::function<bool(const VersionInfo& edition, const std::filesystem::path& rom, const Params& params,
                       const BuildOptions& options, std::string& error)>
        prepare;
};

inline constexpr int exit_not_prepared = 4;

// settings folder / (game id + ".z64").
std::filesystem::path stored_rom_path(const std::filesystem::path& settings_folder,
                                      const VersionInfo& edition);

// The page after a failed build, chosen by the progress record's failure kind.
ui::Page make_failure_page(int32_t failure_kind, const std::string& error);

// 0 when the library is loaded, 4 when it cannot be prepared, 10 when the player cancelled
// or quit, 11 when a scripted page timed out.
int build_library(Ui& ui, const Params& params, const VersionInfo& edition, const LibraryServices& services);

} // namespace zanth::firstrun
