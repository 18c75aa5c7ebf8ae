// Game-library preparation: reuse the library when it is current, else check that a build
// can run (recipe, game folder, free space), run it, turn its failures into one text for the
// player plus a failure kind, and load the result.
#pragma once

#include "firstrun/params.h"
#include "firstrun/reuse.h"
#include "gamedata/version_info.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace zanth::firstrun {

// Room the game folder's volume must offer before a build, and what counts as a full disk
// after a failed one.
inline constexpr uint64_t build_space_bytes = 104857600;
inline constexpr uint64_t full_disk_bytes = 25165824;

// Makes sure a current library of the edition's class is loaded; `rom` is the stored ROM.
// Only `params.settings_folder` is read. options.progress (may be null) becomes the active
// progress record for the call, and its failure kind tells the caller which page to show.
bool prepare(const VersionInfo& edition, const std::filesystem::path& rom, const Params& params,
             const BuildOptions& options, const ReuseServices& services, std::string& message);

// Runs the build worker and words its failure for the player: "cancelled" (the work folder
// removed), a full disk, or the worker's own text.
bool run_build(const VersionInfo& edition, const std::filesystem::path& rom,
               const std::filesystem::path& game_folder, const std::filesystem::path& library,
               const std::string& manifest_line1, bool keep_work, std::string& message);

// Bytes available to this user on the folder's volume (the nearest existing parent is asked
// when the folder is missing); all bits set when that cannot be found out. ZANTH_FAKE_FREE_MB
// replaces the answer by that many MiB.
uint64_t free_space(const std::filesystem::path& folder);

} // namespace zanth::firstrun
