// The game-library build: in a fresh work folder it finds the compiler, checks the ROM's code
// against the recipe, runs the two translators, compiles and links their output with the
// library glue, puts the library in place and writes its manifest. Each step is a numbered
// stage (stage_timer.h) that the building page follows through the active progress record.
#pragma once

#include "gamedata/version_info.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace zanth::firstrun {

// game folder / ("work-" + class).
std::filesystem::path work_folder(const std::filesystem::path& game_folder, std::string_view code_class);

// Builds the library of the edition's class from the ROM into `library`, and its manifest
// from `manifest_line1` (with its "\n") and the placed library. The resources come from
// recipe.h's resources_folder. True when library and manifest are in place. A failure sets
// `error`; a cancel (active progress record) leaves it unchanged. Until the new library is
// linked, an existing library and its manifest stay untouched; the old library is only ever
// replaced by a rename, never deleted first.
bool build_worker(const VersionInfo& version, const std::filesystem::path& rom,
                  const std::filesystem::path& game_folder, const std::filesystem::path& library,
                  const std::string& manifest_line1, bool keep_work, std::string& error);

// Removes a work folder, retrying for up to about two seconds while something still holds a
// file in it; the last failure goes to first-run.log.
void remove_work_folder(const std::filesystem::path& folder);

} // namespace zanth::firstrun
