// The noise of the raster pass: a cheap integer hash of the pixel and a seed, uniform over 32 bits.

uint rasterNoise(uvec2 pixel, uint seed) {
    uint h = pixel.x * 0x8DA6B343u ^ pixel.y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    return h;
}
