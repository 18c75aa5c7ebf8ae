// A light preset: a named set of point or spot lights that travels with the draw calls of the
// material presets that name it.
//
// JSON form: the base's "enabled" and "lights", an array of {"name", "description", "enabled"} in
// name order; a preset without lights writes no "lights" and such an entry is skipped on reading.
// Every element must carry a string "name", an object "description" and a boolean "enabled"; an
// element with an empty name is skipped, a later element of a name replaces an earlier one.
#pragma once

#include "lumara/presets/light_description.h"
#include "lumara/presets/preset_base.h"

#include <map>
#include <string>

namespace Lumara {

struct PresetLightEntry {
    LightDescription description;
    bool enabled = true;
};

class PresetLights : public PresetBase {
public:
    // Returns false when "lights" is missing. Raises the JSON library's errors for a malformed light
    // and then leaves the lights as they were.
    bool readJson(const nlohmann::json& in) override;
    bool writeJson(nlohmann::json& out) const override;

    std::map<std::string, PresetLightEntry> lights; // by name, bytewise
};

// A light name not in `lights` for the base name: a trailing decimal number is counted up (point_00
// gives point_01, point_09 point_10, light_99 light_100) until the name is free, the base itself never
// being returned; a base without a trailing digit gets "_" and a number of at least three digits, the
// first free from 0 (lamp gives lamp_000, then lamp_001).
std::string nextFreeLightName(const std::map<std::string, PresetLightEntry>& lights, const std::string& base);

} // namespace Lumara
