// Reading what a mod's "dependencies" and "optional_dependencies" name (the record itself is kept
// with the mod details the runtime is shown).
#pragma once

#include "runtime/mod_details.h"

#include <string>
#include <string_view>

namespace vexil::mods {

// A letter or "_" followed by letters, digits and "_" (ASCII only). Mod ids name files and folders,
// so nothing else is a mod's id.
bool is_valid_mod_id(std::string_view id);

// "<id>" or "<id>:<version>", where the id is a mod id, "*" or "."; fills `out` (all but `optional`)
// only when the text is valid.
bool parse_dependency(const std::string& text, Dependency& out);

} // namespace vexil::mods
