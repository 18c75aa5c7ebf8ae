// The colour combiner: (a - b) * c + d for colour and alpha, once in one-cycle mode (with the second
// cycle's selectors, as the hardware does) and twice in two-cycle mode, where the second cycle reads
// the first one's result as "combined" and names the two texels in the opposite order.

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

uint combinerField(uint word, int offset, int count) {
    return bitfieldExtract(word, offset, count);
}

vec3 combinerRGB(uint slot, uint selector, CombinerInputs i, vec4 combined) {
    // slot: 0 a, 1 b, 2 c, 3 d.
    switch (selector) {
    case 0u: return combined.rgb;
    case 1u: return i.texel0.rgb;
    case 2u: return i.texel1.rgb;
    case 3u: return i.prim.rgb;
    case 4u: return i.shade.rgb;
    case 5u: return i.env.rgb;
    default: break;
    }
    if (slot == 0u) {
        return selector == 6u ? vec3(1.0) : (selector == 7u ? vec3(i.noise) : vec3(0.0));
    }
    if (slot == 1u) {
        return selector == 6u ? i.keyCenter : (selector == 7u ? vec3(i.k4) : vec3(0.0));
    }
    if (slot == 3u) {
        return selector == 6u ? vec3(1.0) : vec3(0.0);
    }
    switch (selector) {
    case 6u: return i.keyScale;
    case 7u: return vec3(combined.a);
    case 8u: return vec3(i.texel0.a);
    case 9u: return vec3(i.texel1.a);
    case 10u: return vec3(i.prim.a);
    case 11u: return vec3(i.shade.a);
    case 12u: return vec3(i.env.a);
    case 13u: return vec3(i.lodFraction);
    case 14u: return vec3(i.primLodFraction);
    case 15u: return vec3(i.k5);
    default: return vec3(0.0);
    }
}

float combinerAlpha(uint slot, uint selector, CombinerInputs i, vec4 combined) {
    switch (selector) {
    case 0u: return slot == 2u ? i.lodFraction : combined.a;
    case 1u: return i.texel0.a;
    case 2u: return i.texel1.a;
    case 3u: return i.prim.a;
    case 4u: return i.shade.a;
    case 5u: return i.env.a;
    case 6u: return slot == 2u ? i.primLodFraction : 1.0;
    default: return 0.0;
    }
}

// One cycle (0 first, 1 second) of the combine words.
vec4 combineCycle(uint cycle, CombinerInputs i, vec4 combined) {
    const uint w0 = rpColorCombinerL;
    const uint w1 = rpColorCombinerH;
    const bool first = cycle == 0u;
    const uint a = combinerField(w0, first ? 20 : 5, 4);
    const uint c = combinerField(w0, first ? 15 : 0, 5);
    const uint b = combinerField(w1, first ? 28 : 24, 4);
    const uint d = combinerField(w1, first ? 15 : 6, 3);
    const uint aa = combinerField(first ? w0 : w1, first ? 12 : 21, 3);
    const uint ac = combinerField(first ? w0 : w1, first ? 9 : 18, 3);
    const uint ab = combinerField(w1, first ? 12 : 3, 3);
    const uint ad = combinerField(w1, first ? 9 : 0, 3);
    const vec3 rgb = (combinerRGB(0u, a, i, combined) - combinerRGB(1u, b, i, combined)) *
                         combinerRGB(2u, c, i, combined) +
                     combinerRGB(3u, d, i, combined);
    const float alpha = (combinerAlpha(0u, aa, i, combined) - combinerAlpha(1u, ab, i, combined)) *
                            combinerAlpha(2u, ac, i, combined) +
                        combinerAlpha(3u, ad, i, combined);
    return clamp(vec4(rgb, alpha), 0.0, 1.0);
}

// The combined colour of a pixel for the cycle type (0 one-cycle, 1 two-cycle; copy mode passes the
// first texel through).
vec4 combine(uint cycles, CombinerInputs i) {
    if (cycles == 2u) {
        return i.texel0;
    }
    if (cycles == 1u) {
        const vec4 first = combineCycle(0u, i, vec4(0.0));
        CombinerInputs swapped = i;
        swapped.texel0 = i.texel1;
        swapped.texel1 = i.texel0;
        return combineCycle(1u, swapped, first);
    }
    // One-cycle: TEXEL1 reads the same texel as TEXEL0.
    CombinerInputs single = i;
    single.texel1 = i.texel0;
    return combineCycle(1u, single, vec4(0.0));
}
