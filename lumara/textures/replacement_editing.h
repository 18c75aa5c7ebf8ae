// Writing an edited pack database back into its folder. The texture cache's editing operations
// change the replacement map's database and the first pack's table; saving goes through here.
#pragma once

#include "lumara/textures/replacement_map.h"

#include <filesystem>

namespace Lumara {

// Writes the map's database as "lumara.json" in the folder, through "lumara.json.new", keeping the
// file it replaces as "lumara.json.old". False, with the files as they were, when the database
// cannot be printed or a file step fails (the system's message on standard error).
bool saveReplacementDatabaseFile(const std::filesystem::path& folder, const ReplacementMap& map);

} // namespace Lumara
