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
    vec3 color;  // the source colour of the fixed-function blend
    float factor; // the weight of the source; 1 when memory is not read
};

vec3 blenderColor(uint selector, vec3 pixel, vec4 blendColor, vec4 fogColor) {
    switch (selector) {
    case 0u: return pixel;
    case 2u: return blendColor.rgb;
    case 3u: return fogColor.rgb;
    default: return vec3(0.0);
    }
}

float blenderA(uint selector, float combinedAlpha, float fogAlpha, float shadeAlpha) {
    switch (selector) {
    case 0u: return combinedAlpha;
    case 1u: return fogAlpha;
    case 2u: return shadeAlpha;
    default: return 0.0;
    }
}

float blenderB(uint selector, float a) {
    switch (selector) {
    case 0u: return 1.0 - a;
    case 1u: return 1.0;
    case 2u: return 1.0;
    default: return 0.0;
    }
}

// One blender cycle (0 first, 1 second).
BlenderResult blendCycle(uint cycle, vec3 pixel, float combinedAlpha, float shadeAlpha, vec4 blendColor,
                         vec4 fogColor) {
    const int shift = cycle == 0u ? 18 : 16;
    const uint b = bitfieldExtract(rpOtherModeL, shift, 2);
    const uint m = bitfieldExtract(rpOtherModeL, shift + 4, 2);
    const uint a = bitfieldExtract(rpOtherModeL, shift + 8, 2);
    const uint p = bitfieldExtract(rpOtherModeL, shift + 12, 2);
    const float weightA = blenderA(a, combinedAlpha, fogColor.a, shadeAlpha);
    const float weightB = blenderB(b, weightA);
    const float total = weightA + weightB;
    const float scale = total > 0.0 ? 1.0 / total : 0.0;
    BlenderResult result;
    if (m == 1u && p != 1u) {
        result.color = blenderColor(p, pixel, blendColor, fogColor);
        result.factor = weightA * scale;
    } else if (p == 1u && m != 1u) {
        result.color = blenderColor(m, pixel, blendColor, fogColor);
        result.factor = weightB * scale;
    } else if (p == 1u && m == 1u) {
        result.color = vec3(0.0);
        result.factor = 0.0;
    } else {
        result.color = (blenderColor(p, pixel, blendColor, fogColor) * weightA +
                        blenderColor(m, pixel, blendColor, fogColor) * weightB) * scale;
        result.factor = 1.0;
    }
    return result;
}

// The blender for the cycle type: one-cycle mode runs the first cycle; two-cycle mode runs both, the
// second reading the first one's colour as its pixel. When the first cycle already read memory the
// second keeps its factor and blends its own constants into the source colour only.
BlenderResult blend(uint cycles, vec4 combined, float shadeAlpha, vec4 blendColor, vec4 fogColor) {
    BlenderResult first = blendCycle(0u, combined.rgb, combined.a, shadeAlpha, blendColor, fogColor);
    if (cycles != 1u) {
        return first;
    }
    BlenderResult second = blendCycle(1u, first.color, combined.a, shadeAlpha, blendColor, fogColor);
    if (first.factor < 1.0) {
        second.factor = first.factor;
    }
    return second;
}
