// The dither value added before 16-bit colours drop their low three bits.

const uint magicSquare[16] = uint[](0u, 6u, 1u, 7u, 4u, 2u, 5u, 3u, 3u, 5u, 2u, 4u, 7u, 1u, 6u, 0u);
const uint bayerMatrix[16] = uint[](0u, 4u, 1u, 5u, 4u, 0u, 5u, 1u, 3u, 7u, 2u, 6u, 7u, 3u, 6u, 2u);

// Sixteen rounds of the TEA seed mix over (a, b); the result is a.
uint teaMix(uint a, uint b) {
    uint s = 0u;
    for (int i = 0; i < 16; i++) {
        s += 0x9E3779B9u;
        a += ((b << 4) + 0xA341316Cu) ^ (b + s) ^ ((b >> 5) + 0xC8013EA4u);
        b += ((a << 4) + 0xAD90777Du) ^ (a + s) ^ ((a >> 5) + 0x7E95761Eu);
    }
    return a;
}

// pattern 0: magic square, 1: Bayer, 2: random from (seed, element), anything else: none.
uint ditherValue(uint pattern, uvec2 p, uint seed, uint element) {
    const uint cell = (p.y & 3u) * 4u + (p.x & 3u);
    if (pattern == 0u) {
        return magicSquare[cell];
    }
    if (pattern == 1u) {
        return bayerMatrix[cell];
    }
    if (pattern == 2u) {
        return teaMix(seed, element) & 7u;
    }
    return 0u;
}
