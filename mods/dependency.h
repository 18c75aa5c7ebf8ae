// Reading what a mod's "dependencies" and "optional_dependencies" name (the record itself is kept
// with the mod details the runtime is shown).
#pragma once

#include "runtime/mod_details.h"

#include <string>

namespace vexil::mods {

// "<id>" or "<id>:<version>", where the id is a letter or "_" followed by letters, digits and "_"
// (ASCII only), or "*" or "."; fills `out` (all but `optional`) only when the text is valid. A mod's own
// "id" may be any text that names a file (is_usable_mod_id); only a dependency text is held to this.
bool parse_dependency(const std::string& text, Dependency& out);

} // namespace vexil::mods
