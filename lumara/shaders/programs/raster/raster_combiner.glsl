// The colour combiner: (a - b) * c + d for colour and alpha, once in one-cycle mode (with the second
// cycle's selectors, as the hardware does) and twice in two-cycle mode, where the second cycle reads
// the first one's result as "combined" and names the two texels in the opposite order. Each cycle
// lays its inputs out in a table and the selectors index it, through the code each raw selector
// stands for.

struct CombinerInputs {
    vec4 texel0;
    vec4 texel1;
    vec4 prim;
    vec4 shade;
    vec4 env;
    vec3 keyCenter;
    vec3 keyScale;
    float k4;
    float k5;
    float lodFraction;
    float primLodFraction;
    float noise;
};

// Colour codes: 0 combined, 1 texel 0, 2 texel 1, 3 primitive, 4 shade, 5 environment, 6 key
// centre, 7 key scale, 8 to 13 the alphas of combined, texel 0, texel 1, primitive, shade and
// environment, 14 LOD fraction, 15 primitive LOD fraction, 16 noise, 17 K4, 18 K5, 19 one, 20 zero.
const uint rgbCodeA[8] = uint[](0u, 1u, 2u, 3u, 4u, 5u, 19u, 16u);
const uint rgbCodeB[8] = uint[](0u, 1u, 2u, 3u, 4u, 5u, 6u, 17u);
const uint rgbCodeC[16] = uint[](0u, 1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 14u, 15u, 18u);
const uint rgbCodeD[8] = uint[](0u, 1u, 2u, 3u, 4u, 5u, 19u, 20u);
const uint rgbZero = 20u;
// Alpha codes: 0 combined, 1 texel 0, 2 texel 1, 3 primitive, 4 shade, 5 environment, 6 LOD
// fraction, 7 primitive LOD fraction, 8 one, 9 zero.
const uint alphaCodeABD[8] = uint[](0u, 1u, 2u, 3u, 4u, 5u, 8u, 9u);
const uint alphaCodeC[8] = uint[](6u, 1u, 2u, 3u, 4u, 5u, 7u, 9u);

// One cycle (0 first, 1 second) of the combine words.
vec4 combineCycle(uint cycle, CombinerInputs i, vec4 combined) {
    const uint w0 = rpColorCombinerL;
    const uint w1 = rpColorCombinerH;
    const bool first = cycle == 0u;
    const uint a = bitfieldExtract(w0, first ? 20 : 5, 4);
    const uint c = bitfieldExtract(w0, first ? 15 : 0, 5);
    const uint b = bitfieldExtract(w1, first ? 28 : 24, 4);
    const uint d = bitfieldExtract(w1, first ? 15 : 6, 3);
    const uint aa = bitfieldExtract(first ? w0 : w1, first ? 12 : 21, 3);
    const uint ac = bitfieldExtract(first ? w0 : w1, first ? 9 : 18, 3);
    const uint ab = bitfieldExtract(w1, first ? 12 : 3, 3);
    const uint ad = bitfieldExtract(w1, first ? 9 : 0, 3);

    vec3 rgb[21];
    rgb[0] = combined.rgb;
    rgb[1] = i.texel0.rgb;
    rgb[2] = i.texel1.rgb;
    rgb[3] = i.prim.rgb;
    rgb[4] = i.shade.rgb;
    rgb[5] = i.env.rgb;
    rgb[6] = i.keyCenter;
    rgb[7] = i.keyScale;
    rgb[8] = vec3(combined.a);
    rgb[9] = vec3(i.texel0.a);
    rgb[10] = vec3(i.texel1.a);
    rgb[11] = vec3(i.prim.a);
    rgb[12] = vec3(i.shade.a);
    rgb[13] = vec3(i.env.a);
    rgb[14] = vec3(i.lodFraction);
    rgb[15] = vec3(i.primLodFraction);
    rgb[16] = vec3(i.noise);
    rgb[17] = vec3(i.k4);
    rgb[18] = vec3(i.k5);
    rgb[19] = vec3(1.0);
    rgb[20] = vec3(0.0);
    float alpha[10];
    alpha[0] = combined.a;
    alpha[1] = i.texel0.a;
    alpha[2] = i.texel1.a;
    alpha[3] = i.prim.a;
    alpha[4] = i.shade.a;
    alpha[5] = i.env.a;
    alpha[6] = i.lodFraction;
    alpha[7] = i.primLodFraction;
    alpha[8] = 1.0;
    alpha[9] = 0.0;

    const vec3 colorA = rgb[a < 8u ? rgbCodeA[a] : rgbZero];
    const vec3 colorB = rgb[b < 8u ? rgbCodeB[b] : rgbZero];
    const vec3 colorC = rgb[c < 16u ? rgbCodeC[c] : rgbZero];
    const vec3 colorD = rgb[rgbCodeD[d]];
    const float alphaValue = (alpha[alphaCodeABD[aa]] - alpha[alphaCodeABD[ab]]) * alpha[alphaCodeC[ac]] +
                             alpha[alphaCodeABD[ad]];
    return clamp(vec4((colorA - colorB) * colorC + colorD, alphaValue), 0.0, 1.0);
}

// The combined colour of a pixel for the cycle type (0 one-cycle, 1 two-cycle; copy mode passes the
// first texel through).
vec4 combine(uint cycles, CombinerInputs i) {
    if (cycles == 2u) {
        return i.texel0;
    }
    // One call per cycle keeps a single copy of each in the ubershader.
    vec4 combined = vec4(0.0);
    CombinerInputs last = i;
    if (cycles == 1u) {
        combined = combineCycle(0u, i, combined);
        last.texel0 = i.texel1;
        last.texel1 = i.texel0;
    } else {
        // One-cycle: TEXEL1 reads the same texel as TEXEL0.
        last.texel1 = i.texel0;
    }
    return combineCycle(1u, last, combined);
}
