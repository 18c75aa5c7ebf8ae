/*
 * Loads and stores a draw-call preset and tests draw calls against it. Reading accepts both JSON
 * forms, writing produces only the newer one, so an older entry changes form once saved.
 */
#include "lumara/presets/preset_draw_call.h"

#include <nlohmann/json.hpp>

namespace Lumara {

bool PresetDrawCall::readJson(const nlohmann::json& in) {
    if (!PresetBase::readJson(in)) return false;
    // Key and mask wait in locals until the last conversion has succeeded, so a malformed entry
    // changes nothing but the base's flag.
    DrawCallKey readKey;
    DrawCallMask readMask;
    const auto filter = in.find("filter");
    if (filter != in.end()) {
        readKey = filter->get<DrawCallKey>();
        readMask = DrawCallMask::allSet();
        // Widening through int64_t extends the sign: -1 sets all 64 bits. A missing value gives 0,
        // which turns every test off, so the preset matches any draw call.
        readMask.attribute = uint64_t(int64_t(filter->value("enabledAttributes", int32_t(0))));
    } else {
        readKey = in.value("key", DrawCallKey());
        readMask = in.value("mask", DrawCallMask());
    }
    materialPresetName = in.value("materialPresetName", std::string());
    key = readKey;
    mask = readMask;
    return true;
}

bool PresetDrawCall::writeJson(nlohmann::json& out) const {
    if (!PresetBase::writeJson(out)) return false;
    out["key"] = key;
    out["mask"] = mask;
    out["materialPresetName"] = materialPresetName;
    return true;
}

bool PresetDrawCall::matches(const DrawCallKey& drawCall) const {
    if ((mask.attribute & DrawCallTest::Texture) != 0) {
        if (!key.hashesIncludedIn(drawCall) || !drawCall.hashesIncludedIn(key)) return false;
    }
    if ((mask.attribute & DrawCallTest::Combine) != 0) {
        if (drawCall.combineL != key.combineL && drawCall.combineH != key.combineH) return false;
    }
    if ((mask.attribute & DrawCallTest::OtherMode) != 0) {
        // XOR leaves the differing bits and the mask drops the ignored ones: 0x0C against 0x0D
        // under mask 0xFE gives 0, a match.
        if (((drawCall.otherModeL ^ key.otherModeL) & mask.otherModeL) != 0) return false;
        if (((drawCall.otherModeH ^ key.otherModeH) & mask.otherModeH) != 0) return false;
    }
    if ((mask.attribute & DrawCallTest::GeometryMode) != 0) {
        if (((drawCall.geometryMode ^ key.geometryMode) & mask.geometryMode) != 0) return false;
    }
    return true;
}

} // namespace Lumara
