// The options of "config_schema" in "mod.json": a first pass that reads each option and adds it to the
// mod's configuration, and a second pass, once every option is known, that reads the options'
// "disabled_from" and "hidden_from" conditions.
#pragma once

#include "mods/config.h"
#include "mods/mod_errors.h"

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace vexil::mods {

// Reads one element of "options"; adds the option to `config` when one is given. Failures use the
// config-schema codes with the key as `error_param`.
ModOpenError parse_config_option(const nlohmann::json& element, config::Config* config,
                                 std::string& error_param);

// Records the conditions of one element that passed the first pass. A condition must name an option
// of the schema and match at least one of its values: `InvalidDisableOptionDependency` with
// "disabled_from", `InvalidHiddenOptionDependency` with "hidden_from" otherwise.
ModOpenError parse_option_dependencies(const nlohmann::json& element, config::Config& config,
                                       std::string& error_param);

} // namespace vexil::mods
