// A draw-call preset: which draw calls it selects (its key and the tests of its mask) and the
// material preset it gives them.
//
// JSON form: the base's "enabled", "key", "mask" and "materialPresetName". An older entry holds
// "filter" in place of "key" and "mask": the key's fields and "enabledAttributes", a signed 32-bit
// set of tests; the mask's words are then all ones.
#pragma once

#include "lumara/presets/draw_call_key.h"
#include "lumara/presets/preset_base.h"

#include <string>

namespace Lumara {

class PresetDrawCall : public PresetBase {
public:
    bool readJson(const nlohmann::json& in) override;
    bool writeJson(nlohmann::json& out) const override;

    // The tests whose bits the mask sets, in order, the first failing one deciding: Texture (each
    // key's hashes included in the other's), Combine (either combiner word equal), OtherMode and
    // GeometryMode (the masked bits equal). `enabled` is not tested here.
    bool matches(const DrawCallKey& drawCall) const;

    DrawCallKey key;
    DrawCallMask mask;
    std::string materialPresetName; // empty: none
};

} // namespace Lumara
