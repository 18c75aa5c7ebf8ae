// The options of one mod's configuration in "mod.json" order, with the conditions under which an
// option is disabled or hidden ("disabled_from" and "hidden_from").
#pragma once

#include "mods/config_option.h"
#include "mods/config_value.h"

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vexil::config {

// Conditions of one sort. Positions are those in `ConfigSchema::options`.
struct ConfigOptionDependencies {
    // Referenced option -> the options whose condition looks at it.
    std::unordered_map<std::size_t, std::set<std::size_t>> by_referenced;
    // (conditioned option, referenced option) -> the referenced values under which the condition holds.
    std::map<std::pair<std::size_t, std::size_t>, std::vector<ConfigValue>> by_pair;
};

struct ConfigSchema {
    std::vector<ConfigOption> options;
    // Option id -> position; a later option with the same id takes the id over.
    std::unordered_map<std::string, std::size_t> options_by_id;
    ConfigOptionDependencies disable_dependencies;
    ConfigOptionDependencies hidden_dependencies;
};

} // namespace vexil::config
