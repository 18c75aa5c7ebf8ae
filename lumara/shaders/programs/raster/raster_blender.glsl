// The blender: (P * A + M * B) / (A + B) per cycle, its inputs in the other mode's low word (first
// cycle P 30-31, A 26-27, M 22-23, B 18-19; second cycle P 28-29, A 24-25, M 20-21, B 16-17). P and
// M: 0 the pixel (the combined colour, or the first cycle's result in the second), 1 the memory
// colour, 2 the blend colour, 3 the fog colour. A: 0 combined alpha, 1 fog alpha, 2 shade alpha, 3
// zero. B: 0 one minus A, 1 memory alpha, 2 one, 3 zero.
//
// The memory colour is only known to the fixed-function blend that follows, which computes
// source * factor + destination * (1 - factor) from the two outputs (dual-source blending): a cycle
// that reads memory hands on the other input as the source colour and its weight as the factor.
// Memory alpha reads as one (full coverage).

struct BlenderResult {
    vec3 color;   // the source colour of the fixed-function blend
    float factor; // the weight of the source; 1 when memory is not read
};

// One blender cycle (0 first, 1 second); its inputs are tables indexed by the selectors.
BlenderResult blendCycle(uint cycle, vec3 pixel, float combinedAlpha, float shadeAlpha, vec4 blendColor,
                         vec4 fogColor) {
    const int shift = cycle == 0u ? 18 : 16;
    const uint b = bitfieldExtract(rpOtherModeL, shift, 2);
    const uint m = bitfieldExtract(rpOtherModeL, shift + 4, 2);
    const uint a = bitfieldExtract(rpOtherModeL, shift + 8, 2);
    const uint p = bitfieldExtract(rpOtherModeL, shift + 12, 2);
    const vec3 colors[4] = vec3[4](pixel, vec3(0.0), blendColor.rgb, fogColor.rgb);
    const float weightsA[4] = float[4](combinedAlpha, fogColor.a, shadeAlpha, 0.0);
    const float weightA = weightsA[a];
    const float weightsB[4] = float[4](1.0 - weightA, 1.0, 1.0, 0.0);
    const float weightB = weightsB[b];
    const float total = weightA + weightB;
    const float scale = total > 0.0 ? 1.0 / total : 0.0;
    const bool memoryP = p == 1u;
    const bool memoryM = m == 1u;
    BlenderResult result;
    if (memoryM && !memoryP) {
        result.color = colors[p];
        result.factor = weightA * scale;
    } else if (memoryP && !memoryM) {
        result.color = colors[m];
        result.factor = weightB * scale;
    } else if (memoryP && memoryM) {
        result.color = vec3(0.0);
        result.factor = 0.0;
    } else {
        result.color = (colors[p] * weightA + colors[m] * weightB) * scale;
        result.factor = 1.0;
    }
    return result;
}

// The blender for the cycle type: one-cycle mode runs the first cycle; two-cycle mode runs both, the
// second reading the first one's colour as its pixel. When the first cycle already read memory the
// second keeps its factor and blends its own constants into the source colour only. One call in a
// loop keeps a single copy of the cycle in the ubershader.
BlenderResult blend(uint cycles, vec4 combined, float shadeAlpha, vec4 blendColor, vec4 fogColor) {
    BlenderResult result;
    result.color = combined.rgb;
    result.factor = 1.0;
    const uint cycleCount = cycles == 1u ? 2u : 1u;
    for (uint cycle = 0u; cycle < cycleCount; ++cycle) {
        const BlenderResult next = blendCycle(cycle, result.color, combined.a, shadeAlpha, blendColor, fogColor);
        result.color = next.color;
        if (cycle == 0u || result.factor >= 1.0) {
            result.factor = next.factor;
        }
    }
    return result;
}
