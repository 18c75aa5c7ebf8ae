// The colour and alpha combiner equations of one cycle as text, for the draw-call inspector:
// "(C_TEXEL0(1) - C_ZERO(15)) * C_SHADE(4) + C_ZERO(7)", each input named with its raw field value.
#pragma once

#include <cstdint>
#include <string>

namespace Lumara {

// combineL and combineH are the combiner mode's two words as the set-combine command carries them;
// cycle 0 selects the first cycle, any other value the second.
std::string colorCombinerText(uint32_t combineL, uint32_t combineH, uint32_t cycle);
std::string alphaCombinerText(uint32_t combineL, uint32_t combineH, uint32_t cycle);
// "C_COMBINED" to "C_ZERO" for 0 to 20, "C_UNKNOWN" beyond.
std::string colorCombinerInputName(uint32_t index);

} // namespace Lumara
