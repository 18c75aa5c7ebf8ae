/*
 * Builds the material a draw call starts from and lays a preset's enabled fields over it. The
 * overlay is driven by a table that ties each enable bit to the place and size of its field, so
 * the copy loop itself names no field. A field that presets can override needs a bit, a member and
 * a table row.
 */
#include "lumara/presets/material_attributes.h"

#include <cstring>

namespace Lumara {

// Fields not assigned here stay 0, among them enabledAttributes, so applying the result to another
// material copies nothing.
MaterialAttributes MaterialAttributes::fullSyncDefaults(uint32_t otherModeL, float rspLightDiffuseMix) {
    MaterialAttributes material;
    material.rspLightDiffuseMix = rspLightDiffuseMix;
    material.uvDetailScale = 1.0f;
    material.reflectionFresnelFactor = 1.0f;
    material.specularColor[0] = material.specularColor[1] = material.specularColor[2] = 0.5f;
    material.specularExponent = 5.0f;
    material.solidAlphaMultiplier = 1.0f;
    material.shadowAlphaMultiplier = 1.0f;
    material.shadowRayBias = 1.0f;
    material.lightGroupMaskBits = 0xFFFFFFFF;

    constexpr uint32_t depthCompare = 1u << 4;
    constexpr uint32_t depthUpdate = 1u << 5;
    constexpr uint32_t depthModeDecal = 3;
    // Bits 10 and 11 hold the depth mode, so 0xC00 gives 3. This test comes first: a decal draw
    // with both depth bits clear gets the biases and keeps its light groups.
    if (((otherModeL >> 10) & 3) == depthModeDecal) {
        material.depthOrderBias = 0.02f;
        material.depthDecalBias = 0.02f;
    } else if ((otherModeL & (depthCompare | depthUpdate)) == 0) {
        // Reached only when both bits are clear; a draw with compare alone, 0x10, keeps the
        // general defaults.
        material.selfLight[0] = material.selfLight[1] = material.selfLight[2] = 1.0f;
        material.lightGroupMaskBits = 0;
    }
    return material;
}

namespace {

// Where each enable bit's field lies in the record.
struct EnabledField {
    uint32_t bit;
    size_t offset;
    size_t size;
};

// Takes offset and size from the member itself, so the rows follow a change in the record's
// layout. For specularColor the size covers the whole array, 12 bytes.
#define LUMARA_MATERIAL_FIELD(bit, field)                                                                    \
    EnabledField {                                                                                           \
        MaterialAttribute::bit, offsetof(MaterialAttributes, field), sizeof(MaterialAttributes::field)       \
    }

// No two rows share a bit or a field, so their order does not affect the result. The reserved word
// and the mask have no row and are therefore not copied.
constexpr EnabledField enabledFields[] = {
    LUMARA_MATERIAL_FIELD(IgnoreNormalFactor, ignoreNormalFactor),
    LUMARA_MATERIAL_FIELD(UVDetailScale, uvDetailScale),
    LUMARA_MATERIAL_FIELD(ReflectionFactor, reflectionFactor),
    LUMARA_MATERIAL_FIELD(ReflectionFresnelFactor, reflectionFresnelFactor),
    LUMARA_MATERIAL_FIELD(RoughnessFactor, roughnessFactor),
    LUMARA_MATERIAL_FIELD(RefractionFactor, refractionFactor),
    LUMARA_MATERIAL_FIELD(ShadowCatcherFactor, shadowCatcherFactor),
    LUMARA_MATERIAL_FIELD(SpecularColor, specularColor),
    LUMARA_MATERIAL_FIELD(SpecularExponent, specularExponent),
    LUMARA_MATERIAL_FIELD(SolidAlphaMultiplier, solidAlphaMultiplier),
    LUMARA_MATERIAL_FIELD(ShadowAlphaMultiplier, shadowAlphaMultiplier),
    LUMARA_MATERIAL_FIELD(DepthOrderBias, depthOrderBias),
    LUMARA_MATERIAL_FIELD(ShadowRayBias, shadowRayBias),
    LUMARA_MATERIAL_FIELD(SelfLight, selfLight),
    LUMARA_MATERIAL_FIELD(LightGroupMaskBits, lightGroupMaskBits),
    LUMARA_MATERIAL_FIELD(DiffuseColorMix, diffuseColorMix),
    LUMARA_MATERIAL_FIELD(RSPLightDiffuseMix, rspLightDiffuseMix),
    LUMARA_MATERIAL_FIELD(DepthDecalBias, depthDecalBias),
};

#undef LUMARA_MATERIAL_FIELD

} // namespace

// With enabledAttributes 0x84, for example, only reflectionFactor (0x4) and specularColor (0x80)
// are copied, and the target keeps its other values.
void MaterialAttributes::applyEnabledTo(MaterialAttributes& target) const {
    for (const EnabledField& field : enabledFields) {
        if ((enabledAttributes & field.bit) == 0) continue;
        std::memcpy(reinterpret_cast<char*>(&target) + field.offset,
                    reinterpret_cast<const char*>(this) + field.offset, field.size);
    }
}

} // namespace Lumara
