// The start-up steps that deal with editions: which ones this build runs, their
// registration with the runtime, and the one-shot ROM check and edition choice.
#pragma once

#include "app/startup.h"
#include "gamedata/editions.h"
#include "gamedata/version_info.h"
#include "runtime/game_registry.h"

#include <filesystem>
#include <string>
#include <vector>

namespace zanth::startup {

// Recipes come from the resources folder (with an explicit game library every edition
// counts as having one); `entries` gets one game-entry record per runnable edition.
// None runnable: the no-edition line and status 1.
StepResult prepare_editions(const Startup& startup, std::vector<vexil::GameEntry>& entries);

// The line that ends a start with no runnable edition, with what the player can do about it: every
// row of `table` is disabled, or the recipes in `resources` serve none of its editions (with a game
// library given every enabled edition runs, so that case names the library option).
std::string no_runnable_edition_line(EditionTable table, const std::filesystem::path& resources);

// Registers every record with the runtime, in order.
StepResult register_editions(const std::vector<vexil::GameEntry>& entries);

// "--check-rom": prints the report and ends with 0 for a ROM this build runs, else 3.
StepResult check_rom_once(const Startup& startup);

// "--blob-hash" (with "--dump-blob"): prints the digest of the ROM's code image with
// its edition and ends with 0, or ends with 3 when the ROM or its image is not usable.
StepResult blob_hash_once(const Startup& startup);

// "--version": the runnable edition it names goes to `chosen`; anything else prints the
// runnable list and ends with 2.
StepResult choose_version(const Startup& startup, const VersionInfo*& chosen);

} // namespace zanth::startup
