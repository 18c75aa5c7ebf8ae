// Guest memory keeps 32-bit words in host order: a pixel's bytes swap by its size.

uint swapPixelBytes(uint value, uint siz) {
    if (siz == 2u) {
        return ((value & 0xFFu) << 8) | ((value >> 8) & 0xFFu);
    }
    if (siz == 3u) {
        return ((value & 0xFFu) << 24) | ((value & 0xFF00u) << 8) | ((value >> 8) & 0xFF00u) | (value >> 24);
    }
    return value;
}
