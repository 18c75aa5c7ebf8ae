// What a mod's "dependencies" and "optional_dependencies" name: another mod by id, with the lowest
// version of it that will do ("lib", "lib:1.2.0").
#pragma once

#include "runtime/version.h"

#include <string>
#include <string_view>

namespace vexil::mods {

struct Dependency {
    std::string mod_id;
    Version version; // 0.0.0 when the text names no version: every version will do
    bool optional = false;
};

// A letter or "_" followed by letters, digits and "_" (ASCII only). Mod ids name files and folders,
// so nothing else is a mod's id.
bool is_valid_mod_id(std::string_view id);

// "<id>" or "<id>:<version>", where the id is a mod id, "*" or "."; fills `out` (all but `optional`)
// only when the text is valid.
bool parse_dependency(const std::string& text, Dependency& out);

} // namespace vexil::mods
