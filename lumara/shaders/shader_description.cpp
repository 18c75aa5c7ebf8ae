/*
 * Turns the five words of a shader key into a hash, HLSL text or specialisation constants. A new
 * word has to be added by hand to the text and the constants, while the hash covers it through
 * sizeof.
 */
#include "lumara/shaders/shader_description.h"

#include <xxhash.h>

namespace Lumara {

uint64_t ShaderDescription::hash() const {
    // Hashing the raw bytes works because five uint32_t leave no padding, whose stray contents
    // could make equal keys differ.
    return XXH3_64bits(this, sizeof(ShaderDescription));
}

std::string ShaderDescription::toRenderParamsText() const {
    // Every value as unsigned decimal; flags carries no U suffix.
    return "RenderParams rp;rp.omL = " + std::to_string(omL) + "U;rp.omH = " + std::to_string(omH) +
           "U;rp.ccL = " + std::to_string(ccL) + "U;rp.ccH = " + std::to_string(ccH) +
           "U;rp.flags = " + std::to_string(flags) + ";";
}

std::array<ferrin::RenderSpecConstant, 5> ShaderDescription::specConstants() const {
    return {{{RenderParamsSpecId::OtherModeL, omL},
             {RenderParamsSpecId::OtherModeH, omH},
             {RenderParamsSpecId::ColorCombinerL, ccL},
             {RenderParamsSpecId::ColorCombinerH, ccH},
             {RenderParamsSpecId::Flags, flags}}};
}

} // namespace Lumara
