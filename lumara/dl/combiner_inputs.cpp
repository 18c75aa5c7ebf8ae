/*
 * Unpacks the colour combiner's 64-bit setting into selector codes and answers which texels, and
 * so how many tiles, a draw call needs. A raw field is located by input and cycle, then translated
 * through a table for that input, since the same raw number can mean different things in different
 * inputs. The texel queries build on these codes and on the cycle type in the other mode's high
 * word.
 */
#include "lumara/dl/combiner_inputs.h"

namespace Lumara {

namespace {

// Word 0 is the low half of the setting and word 1 the high half: word 1 with lowest bit 28 shifts
// by 60.
uint32_t bits(uint64_t combine, uint32_t word, uint32_t low, uint32_t count) {
    return static_cast<uint32_t>(combine >> (32 * word + low)) & ((1u << count) - 1);
}

// Raw selector fields: {word, lowest bit, width} for the first and the second cycle.
struct Field {
    uint32_t word, low, count;
};
constexpr Field rgbFields[4][2] = {
    {{0, 20, 4}, {0, 5, 4}},  // a
    {{1, 28, 4}, {1, 24, 4}}, // b
    {{0, 15, 5}, {0, 0, 5}},  // c
    {{1, 15, 3}, {1, 6, 3}},  // d
};
constexpr Field alphaFields[4][2] = {
    {{0, 12, 3}, {1, 21, 3}}, // a
    {{1, 12, 3}, {1, 3, 3}},  // b
    {{0, 9, 3}, {1, 18, 3}},  // c
    {{1, 9, 3}, {1, 0, 3}},   // d
};

uint32_t rawField(uint64_t combine, const Field& f) {
    return bits(combine, f.word, f.low, f.count);
}

// Raw selector values beyond each table select Zero.
constexpr uint8_t rgbA[8] = {0, 1, 2, 3, 4, 5, CombinerRGB::One, CombinerRGB::Noise};
constexpr uint8_t rgbB[8] = {0, 1, 2, 3, 4, 5, 6, CombinerRGB::K4};
constexpr uint8_t rgbC[16] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, CombinerRGB::K5};
constexpr uint8_t rgbD[8] = {0, 1, 2, 3, 4, 5, CombinerRGB::One, CombinerRGB::Zero};

// The fields of a and b are four bits wide and that of c five, more than their tables hold, hence
// the range checks. The field of d has three bits and always fits.
uint8_t decodeRGB(uint32_t input, uint32_t raw) {
    switch (input) {
    case 0:
        return raw < 8 ? rgbA[raw] : uint8_t{CombinerRGB::Zero};
    case 1:
        return raw < 8 ? rgbB[raw] : uint8_t{CombinerRGB::Zero};
    case 2:
        return raw < 16 ? rgbC[raw] : uint8_t{CombinerRGB::Zero};
    default:
        return rgbD[raw & 7];
    }
}

uint8_t decodeAlpha(uint32_t input, uint32_t raw) {
    // Indexed without a check because every alpha field is three bits wide. Input c has its own
    // table: its raw 0 gives code 6, where the other inputs give 0.
    static constexpr uint8_t abd[8] = {0, 1, 2, 3, 4, 5, 8, 9};
    static constexpr uint8_t c[8] = {6, 1, 2, 3, 4, 5, 7, 9};
    return input == 2 ? c[raw] : abd[raw];
}

// One pass over a cycle's fields, seeking code h.
bool cycleUses(uint64_t combine, uint32_t cycle, uint32_t h) {
    const uint32_t a = rawField(combine, rgbFields[0][cycle]);
    const uint32_t b = rawField(combine, rgbFields[1][cycle]);
    const uint32_t d = rawField(combine, rgbFields[3][cycle]);
    const uint32_t c = combinerRGBInput(combine, 2, cycle);
    // For a, b and d the raw values 1 and 2 are already the texel codes, so they are compared
    // undecoded. Input c is decoded, because its codes 9 and 10, the texels' alphas, count as
    // well.
    const auto namesTexel = [h](uint32_t raw) { return (raw == 1 || raw == 2) && raw == h; };
    if (namesTexel(a) || namesTexel(b) || namesTexel(d) || c == h || c == h + 8) {
        return true;
    }
    for (uint32_t input = 0; input < 4; input++) {
        if (combinerAlphaInput(combine, input, cycle) == h) {
            return true;
        }
    }
    return false;
}

} // namespace

uint8_t combinerRGBInput(uint64_t combine, uint32_t input, uint32_t cycle) {
    if (input > 3 || cycle > 1) {
        return CombinerRGB::Zero;
    }
    return decodeRGB(input, rawField(combine, rgbFields[input][cycle]));
}

uint8_t combinerAlphaInput(uint64_t combine, uint32_t input, uint32_t cycle) {
    if (input > 3 || cycle > 1) {
        return CombinerAlpha::Zero;
    }
    return decodeAlpha(input, rawField(combine, alphaFields[input][cycle]));
}

uint32_t combinerRGBField(uint64_t combine, uint32_t input, uint32_t cycle) {
    // The 0 for an input or cycle out of range is also a valid raw value, so the caller cannot
    // tell the two apart.
    return input > 3 || cycle > 1 ? 0 : rawField(combine, rgbFields[input][cycle]);
}

uint32_t combinerAlphaField(uint64_t combine, uint32_t input, uint32_t cycle) {
    return input > 3 || cycle > 1 ? 0 : rawField(combine, alphaFields[input][cycle]);
}

bool combinerUsesTexel(uint64_t combine, uint32_t otherModeHigh, uint32_t texel, bool oneCycleAsTwo) {
    const uint32_t cycleType = (otherModeHigh >> 20) & 3;
    // Copy mode takes texel 0 without the combiner, and fill mode, below, takes no texel, so the
    // selectors are not consulted for either.
    if (cycleType == 2) {
        return texel == 0;
    }
    if (cycleType == 3) {
        return false;
    }
    if (cycleType == 0 && !oneCycleAsTwo) {
        if (texel != 0) {
            return false;
        }
        // In one-cycle mode TEXEL1 reads texel 0 too, and a texel's alpha counts as the texel.
        for (uint32_t input = 0; input < 4; input++) {
            // One-cycle mode runs on the second cycle's selectors. Clearing bit 3 folds the texel
            // alpha codes onto the texels: 9 becomes 1 and 10 becomes 2.
            const uint32_t rgb = combinerRGBInput(combine, input, 1) & ~8u;
            const uint32_t alpha = combinerAlphaInput(combine, input, 1);
            if (rgb == 1 || rgb == 2 || alpha == 1 || alpha == 2) {
                return true;
            }
        }
        return false;
    }
    if (cycleType == 0) {
        // Here the texels keep their own order, without the swap that two-cycle mode makes in its
        // second cycle.
        return cycleUses(combine, 1, texel + 1);
    }
    // In two-cycle mode the second cycle names the texels in the opposite order.
    return cycleUses(combine, 0, texel + 1) || cycleUses(combine, 1, (1 - texel) + 1);
}

uint32_t combinerTileCount(uint64_t combine, uint32_t otherModeHigh, uint32_t textureLevels) {
    // With this bit set the levels are counted whether or not the combiner names a texel.
    if (otherModeHigh & (1u << 16)) {
        return textureLevels;
    }
    if (!combinerUsesTexel(combine, otherModeHigh, 0, false) &&
        !combinerUsesTexel(combine, otherModeHigh, 1, false)) {
        return 0;
    }
    // The count runs from the first tile, so using texel 1 alone still gives 2.
    return combinerUsesTexel(combine, otherModeHigh, 1, false) ? 2 : 1;
}

} // namespace Lumara
