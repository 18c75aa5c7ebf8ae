// The console's 16-bit depth word: exponent in bits 13 to 15, mantissa in bits 2 to 12, two low bits
// of depth delta left 0.

float depthFromWord(uint word) {
    const uint e = (word >> 13) & 7u;
    const uint m = (word >> 2) & 0x7FFu;
    const uint z = (m << (6u - min(e, 6u))) + 262144u - (262144u >> e);
    return float(z) / 262143.0;
}

uint wordFromDepth(float depth) {
    const uint z = uint(roundEven(clamp(depth, 0.0, 1.0) * 262143.0));
    // The exponent counts the leading one bits of z as an 18-bit value.
    uint e = 0u;
    while (e < 7u && (z & (0x20000u >> e)) != 0u) {
        e++;
    }
    const uint m = (z >> (6u - min(e, 6u))) & 0x7FFu;
    return (e << 13) | (m << 2);
}
