// Readers of the top-level members of "mod.json". Each looks up one key of the object, stores the
// value on success, and on failure returns the code with `error_param` set to the key (for a malformed
// version: to the version text itself).
#pragma once

#include "mods/mod_errors.h"
#include "runtime/version.h"

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <vector>

namespace vexil::mods {

// A string; a missing key is `MissingManifestField` when required, else an empty text.
ModOpenError get_string_field(const nlohmann::json& object, const std::string& key, std::string& out,
                              std::string& error_param, bool required);

// An array of strings (may be empty); a missing key is `MissingManifestField` when required, else an
// empty list. One element that is no string fails the whole array and leaves `out` empty.
ModOpenError get_string_array_field(const nlohmann::json& object, const std::string& key,
                                    std::vector<std::string>& out, std::string& error_param, bool required);

// A boolean; a missing key gives the default.
ModOpenError get_bool_field(const nlohmann::json& object, const std::string& key, bool& out,
                            std::string& error_param, bool default_value);

// A version text, always required; a text that is no version gives `invalid_version`.
ModOpenError get_version_field(const nlohmann::json& object, const std::string& key, Version& out,
                               std::string& error_param, ModOpenError invalid_version);

} // namespace vexil::mods
