/*
 * Converts a material to and from its JSON object, floats as numbers and colours through the
 * shared vector helpers. The enable mask travels beside the values and does not filter them:
 * fields are written and read whether or not their bits are set. The reader's defaults are its
 * own, separate from those a draw call starts with.
 */
#include "lumara/app/renderer_json.h"
#include "lumara/presets/material_attributes.h"
#include "lumara/presets/preset_json.h"

#include <nlohmann/json.hpp>

namespace Lumara {

// Starts from a fresh object, so earlier contents of the output are dropped. Values of disabled
// fields are kept too, so a bit set after a reload finds the value stored before.
void to_json(nlohmann::json& out, const MaterialAttributes& m) {
    out = nlohmann::json::object();
    out["rspLightDiffuseMix"] = double(m.rspLightDiffuseMix);
    out["ignoreNormalFactor"] = double(m.ignoreNormalFactor);
    out["uvDetailScale"] = double(m.uvDetailScale);
    out["reflectionFactor"] = double(m.reflectionFactor);
    out["reflectionFresnelFactor"] = double(m.reflectionFresnelFactor);
    out["roughnessFactor"] = double(m.roughnessFactor);
    out["refractionFactor"] = double(m.refractionFactor);
    out["shadowCatcherFactor"] = double(m.shadowCatcherFactor);
    out["specularColor"] = vectorJson(m.specularColor);
    out["specularExponent"] = double(m.specularExponent);
    out["solidAlphaMultiplier"] = double(m.solidAlphaMultiplier);
    out["shadowAlphaMultiplier"] = double(m.shadowAlphaMultiplier);
    out["depthOrderBias"] = double(m.depthOrderBias);
    out["depthDecalBias"] = double(m.depthDecalBias);
    out["shadowRayBias"] = double(m.shadowRayBias);
    out["selfLight"] = vectorJson(m.selfLight);
    out["lightGroupMaskBits"] = m.lightGroupMaskBits;
    out["diffuseColorMix"] = vectorJson(m.diffuseColorMix);
    out["enabledAttributes"] = m.enabledAttributes;
}

// The reserved word is not assigned and keeps what the caller's record held. A default reaches a
// draw call only if the field's bit is set: a missing specularExponent with bit 0x100 set applies
// 1, where the draw call's own default is 5.
void from_json(const nlohmann::json& in, MaterialAttributes& m) {
    // The default's type decides what value() returns, so the literal must stay a float; an
    // integer 0 would turn a stored 0.5 into 0.
    m.rspLightDiffuseMix = in.value("rspLightDiffuseMix", 0.0f);
    m.ignoreNormalFactor = in.value("ignoreNormalFactor", 0.0f);
    m.uvDetailScale = in.value("uvDetailScale", 0.0f);
    m.reflectionFactor = in.value("reflectionFactor", 0.0f);
    m.reflectionFresnelFactor = in.value("reflectionFresnelFactor", 0.0f);
    m.roughnessFactor = in.value("roughnessFactor", 0.0f);
    m.refractionFactor = in.value("refractionFactor", 0.0f);
    m.shadowCatcherFactor = in.value("shadowCatcherFactor", 0.0f);
    readVector(in, "specularColor", m.specularColor, {1.0f, 1.0f, 1.0f});
    m.specularExponent = in.value("specularExponent", 1.0f);
    m.solidAlphaMultiplier = in.value("solidAlphaMultiplier", 1.0f);
    m.shadowAlphaMultiplier = in.value("shadowAlphaMultiplier", 1.0f);
    m.depthOrderBias = in.value("depthOrderBias", 0.0f);
    m.depthDecalBias = in.value("depthDecalBias", 0.0f);
    m.shadowRayBias = in.value("shadowRayBias", 0.0f);
    readVector(in, "selfLight", m.selfLight, {0.0f, 0.0f, 0.0f});
    // Unsigned because the full mask, 4294967295, does not fit a signed 32-bit integer.
    m.lightGroupMaskBits = in.value("lightGroupMaskBits", 0u);
    readVector(in, "diffuseColorMix", m.diffuseColorMix, {0.0f, 0.0f, 0.0f, 0.0f});
    m.enabledAttributes = in.value("enabledAttributes", 0u);
}

} // namespace Lumara
