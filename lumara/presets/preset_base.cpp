/*
 * Moves the shared flag between preset and JSON; a missing key disables a preset constructed
 * enabled.
 */
#include "lumara/presets/preset_base.h"

#include <nlohmann/json.hpp>

namespace Lumara {

bool PresetBase::readJson(const nlohmann::json& in) {
    enabled = in.value("enabled", false);
    return true;
}

bool PresetBase::writeJson(nlohmann::json& out) const {
    out["enabled"] = enabled;
    return true;
}

} // namespace Lumara
