// The material of one draw call: 26 words of material values and the mask of the fields a material
// preset overrides, 108 bytes in the layout of the workload's per-frame material array on the GPU.
// The same record is the description a material preset carries; draw calls hold it as their
// `material`. Field names are those of the presets' JSON keys.
//
// JSON form: an object of the 19 named fields (not the reserved word), floats widened to doubles,
// the two words as unsigned numbers, the colours as arrays. Reading starts from a zero record; a
// missing key gives specularColor (1, 1, 1), specularExponent 1, both alpha multipliers 1 and 0
// elsewhere. Scalars take any number or a boolean; vectors must be arrays long enough.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>

namespace Lumara {

// The bits of `enabledAttributes`: which fields a preset overrides. Bit 12 and bits 19 to 31 select
// nothing.
namespace MaterialAttribute {
enum Bits : uint32_t {
    IgnoreNormalFactor = 0x1,
    UVDetailScale = 0x2,
    ReflectionFactor = 0x4,
    ReflectionFresnelFactor = 0x8,
    RoughnessFactor = 0x10,
    RefractionFactor = 0x20,
    ShadowCatcherFactor = 0x40,
    SpecularColor = 0x80,
    SpecularExponent = 0x100,
    SolidAlphaMultiplier = 0x200,
    ShadowAlphaMultiplier = 0x400,
    DepthOrderBias = 0x800,
    ShadowRayBias = 0x2000,
    SelfLight = 0x4000,
    LightGroupMaskBits = 0x8000,
    DiffuseColorMix = 0x10000,
    RSPLightDiffuseMix = 0x20000,
    DepthDecalBias = 0x40000,
};
} // namespace MaterialAttribute

// Value-initialised, every word is 0 (a preset's empty description).
struct MaterialAttributes {
    float rspLightDiffuseMix = 0.0f;
    uint32_t reserved = 0; // never named, written or read by presets
    float ignoreNormalFactor = 0.0f;
    float uvDetailScale = 0.0f;
    float reflectionFactor = 0.0f;
    float reflectionFresnelFactor = 0.0f;
    float roughnessFactor = 0.0f;
    float refractionFactor = 0.0f;
    float shadowCatcherFactor = 0.0f;
    float specularColor[3] = {};
    float specularExponent = 0.0f;
    float solidAlphaMultiplier = 0.0f;
    float shadowAlphaMultiplier = 0.0f;
    float depthOrderBias = 0.0f;
    float depthDecalBias = 0.0f;
    float shadowRayBias = 0.0f;
    float selfLight[3] = {};
    uint32_t lightGroupMaskBits = 0;
    float diffuseColorMix[4] = {};
    uint32_t enabledAttributes = 0; // MaterialAttribute bits

    // The material a draw call starts from at the end of a frame, before matching presets apply:
    // the renderer's defaults with the given diffuse mix; a decal draw (depth mode 3 in otherModeL)
    // gets depth-order and depth-decal biases of 0.02, and a draw that neither compares nor updates
    // depth gets self light (1, 1, 1) and no light groups. The mask is 0.
    static MaterialAttributes fullSyncDefaults(uint32_t otherModeL, float rspLightDiffuseMix);

    // Copies into `target` the fields whose bits `enabledAttributes` sets, whole for the vectors;
    // never the reserved word or the mask itself.
    void applyEnabledTo(MaterialAttributes& target) const;
};

void to_json(nlohmann::json& out, const MaterialAttributes& material);
// Raises the JSON library's errors (not an object, a value of the wrong type, a short vector); the
// record is then left partly read, so callers read into a scratch record.
void from_json(const nlohmann::json& in, MaterialAttributes& material);

// The name the draw records use for a draw call's material.
using DrawCallMaterial = MaterialAttributes;

static_assert(sizeof(MaterialAttributes) == 108);
static_assert(offsetof(MaterialAttributes, specularColor) == 36);
static_assert(offsetof(MaterialAttributes, depthDecalBias) == 64);
static_assert(offsetof(MaterialAttributes, lightGroupMaskBits) == 84);
static_assert(offsetof(MaterialAttributes, diffuseColorMix) == 88);
static_assert(offsetof(MaterialAttributes, enabledAttributes) == 104);

} // namespace Lumara
