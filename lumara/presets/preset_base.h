// The base of every preset kind: its "enabled" flag and the JSON reading and writing that each kind
// extends with its own keys.
#pragma once

#include <nlohmann/json_fwd.hpp>

namespace Lumara {

class PresetBase {
public:
    PresetBase() = default;
    PresetBase(const PresetBase&) = default;
    PresetBase& operator=(const PresetBase&) = default;
    virtual ~PresetBase() = default;

    // Reads "enabled" (false when missing). Raises the JSON library's type error when `in` is not an
    // object or "enabled" is not a boolean. Returns true; a kind's own reader returns false to have
    // the entry skipped.
    virtual bool readJson(const nlohmann::json& in);
    // Sets "enabled"; a null value becomes an object first, any other non-object raises the JSON
    // library's type error. Returns true.
    virtual bool writeJson(nlohmann::json& out) const;

    bool enabled = true;
};

} // namespace Lumara
