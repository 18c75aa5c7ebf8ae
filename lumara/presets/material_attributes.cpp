#include "lumara/presets/material_attributes.h"

namespace Lumara {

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
    if (((otherModeL >> 10) & 3) == depthModeDecal) {
        material.depthOrderBias = 0.02f;
        material.depthDecalBias = 0.02f;
    } else if ((otherModeL & (depthCompare | depthUpdate)) == 0) {
        material.selfLight[0] = material.selfLight[1] = material.selfLight[2] = 1.0f;
        material.lightGroupMaskBits = 0;
    }
    return material;
}

} // namespace Lumara
