// The built-in table of known editions and the look-ups over it. Every walk over a
// table keeps its row order (identification, look-ups, lists).
#pragma once

#include "gamedata/version_info.h"

#include <span>
#include <string>
#include <string_view>

namespace zanth {

using EditionTable = std::span<const VersionInfo>;

// The built-in table, generated at configure time from the edition data file.
EditionTable editions();

// The nine characters with which the internal names of all editions of `table` begin.
std::string_view shared_name_prefix(EditionTable table = editions());

// The row whose `short_id` or `game_id` equals `text` exactly; texts shorter than 5 or
// longer than 16 characters never match.
const VersionInfo* find_version(std::string_view text, EditionTable table = editions());

// Where `version_runnable` learns whether an edition's recipe ships with this build.
// `main` installs the recipe look-up at start; until then no edition has a recipe.
void set_recipe_check(bool (*has_recipe)(const VersionInfo&));

// Not disabled and its recipe is available.
bool version_runnable(const VersionInfo& version);

// "\n  " + title + ", SHA-1 " + sha1 for each runnable row; empty when none is.
std::string runnable_versions_text(EditionTable table = editions());

// Region of a game code's fourth character ("USA", "Europe", ..., "unknown region").
std::string_view region_name(char region_letter);
std::string_view region_name(const VersionInfo& version);

// "Title (SHA-1 ..., header \"...\", game code ..., revision N)".
std::string describe_version(const VersionInfo& version);

} // namespace zanth
