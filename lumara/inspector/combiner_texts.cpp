/*
 * Spells out one cycle of a combiner mode as an equation for reading. The colour and alpha
 * functions each join the mode's two words into one 64-bit value, fetch four inputs by position 0
 * to 3, label them, and put them into a shared layout. Colour labels come from a decoded input
 * index, alpha labels directly from the raw field. Nothing is kept between calls.
 */
#include "lumara/inspector/combiner_texts.h"

#include "lumara/dl/combiner_inputs.h"

#include <array>

namespace Lumara {

namespace {

std::string term(const std::string& name, uint32_t raw) {
    return name + "(" + std::to_string(raw) + ")";
}

// The terms arrive in the order a, b, c, d, so position 2 is the multiplier and position 3 is
// added last.
std::string equation(const std::array<std::string, 4>& terms) {
    return "(" + terms[0] + " - " + terms[1] + ") * " + terms[2] + " + " + terms[3];
}

// Alpha inputs are named by their raw value: a, b and d share one list, c has its own.
const char* alphaInputName(uint32_t input, uint32_t raw) {
    // The same raw value can mean different things by position: 6 is A_ONE for a, b and d but
    // A_PRIM_LOD_FRAC for c.
    static constexpr std::array<const char*, 8> abd = {
        "A_COMBINED", "A_TEXEL0", "A_TEXEL1", "A_PRIMITIVE", "A_SHADE", "A_ENVIRONMENT", "A_ONE", "A_ZERO"};
    static constexpr std::array<const char*, 8> c = {"A_LOD_FRACTION",  "A_TEXEL0", "A_TEXEL1",
                                                     "A_PRIMITIVE",     "A_SHADE",  "A_ENVIRONMENT",
                                                     "A_PRIM_LOD_FRAC", "A_ZERO"};
    // The mask keeps the lookup inside the eight entries; a raw 9 would read entry 1.
    return input == 2 ? c[raw & 7] : abd[raw & 7];
}

// The high word is widened before the shift, because shifting a 32-bit value by 32 is undefined.
// Words 1 and 2 give 0x200000001.
uint64_t combineOf(uint32_t combineL, uint32_t combineH) {
    return uint64_t{combineL} | uint64_t{combineH} << 32;
}

} // namespace

std::string colorCombinerInputName(uint32_t index) {
    static constexpr std::array<const char*, 21> names = {"C_COMBINED",
                                                          "C_TEXEL0",
                                                          "C_TEXEL1",
                                                          "C_PRIMITIVE",
                                                          "C_SHADE",
                                                          "C_ENVIRONMENT",
                                                          "C_KEY_CENTER",
                                                          "C_KEY_SCALE",
                                                          "C_COMBINED_ALPHA",
                                                          "C_TEXEL0_ALPHA",
                                                          "C_TEXEL1_ALPHA",
                                                          "C_PRIMITIVE_ALPHA",
                                                          "C_SHADE_ALPHA",
                                                          "C_ENV_ALPHA",
                                                          "C_LOD_FRACTION",
                                                          "C_PRIM_LOD_FRAC",
                                                          "C_NOISE",
                                                          "C_K4",
                                                          "C_K5",
                                                          "C_ONE",
                                                          "C_ZERO"};
    // The table's order has to follow the indices combinerRGBInput returns, since the position
    // alone picks the name.
    return index < names.size() ? names[index] : "C_UNKNOWN";
}

std::string colorCombinerText(uint32_t combineL, uint32_t combineH, uint32_t cycle) {
    const uint64_t combine = combineOf(combineL, combineH);
    const uint32_t c = cycle == 0 ? 0 : 1;
    std::array<std::string, 4> terms;
    for (uint32_t input = 0; input < 4; input++) {
        // Name and number come from separate lookups, so one name can appear with different
        // numbers, such as C_ZERO(15) in one position and C_ZERO(7) in another.
        terms[input] = term(colorCombinerInputName(combinerRGBInput(combine, input, c)),
                            combinerRGBField(combine, input, c));
    }
    return equation(terms);
}

std::string alphaCombinerText(uint32_t combineL, uint32_t combineH, uint32_t cycle) {
    const uint64_t combine = combineOf(combineL, combineH);
    const uint32_t c = cycle == 0 ? 0 : 1;
    std::array<std::string, 4> terms;
    for (uint32_t input = 0; input < 4; input++) {
        // One raw field supplies both the name and the number here, with no decoded index in
        // between.
        const uint32_t raw = combinerAlphaField(combine, input, c);
        terms[input] = term(alphaInputName(input, raw), raw);
    }
    return equation(terms);
}

} // namespace Lumara
