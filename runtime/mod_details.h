// What the rest of the program is shown of an opened mod: a copy of its manifest's description of
// itself and of the flags its record keeps. The mod system fills it; the runtime's game selection
// and the menus read it.
#pragma once

#include "runtime/version.h"

#include <string>
#include <vector>

namespace vexil::mods {

// What a mod's "dependencies" and "optional_dependencies" name: another mod by id, with the lowest
// version of it that will do ("lib", "lib:1.2.0").
struct Dependency {
    std::string mod_id;
    Version version; // 0.0.0 when the text names no version: every version will do
    bool optional = false;
};

struct ModDetails {
    std::string mod_id;
    std::string display_name;
    std::string description;
    std::string short_description;
    Version version;
    std::vector<std::string> authors;
    // The required dependencies, then the optional ones, each in manifest order.
    std::vector<Dependency> dependencies;
    // Whether the mod may be switched while a game runs, as it stood when the copy was taken.
    bool runtime_toggleable = false;
    bool enabled_by_default = false;
    bool custom_gamemode = false;
};

} // namespace vexil::mods
