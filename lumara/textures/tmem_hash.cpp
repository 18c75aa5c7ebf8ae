#include "lumara/textures/tmem_hash.h"

// The streaming state lives on the stack: the hash runs for every texture load.
#define XXH_STATIC_LINKING_ONLY
#include <xxhash.h>

#include <algorithm>

namespace Lumara {
namespace {

constexpr uint32_t upperHalf = uint32_t(tmemSize / 2);

// The byte stream of one hash, fed to XXH3 as it is built, with the palette entries its texels use.
class HashStream {
public:
    HashStream(const uint8_t* tmem, bool markPalette, bool fourBit)
        : tmem_(tmem), markPalette_(markPalette), fourBit_(fourBit) {
        XXH3_64bits_reset(&state_);
    }

    // count texel bytes from address (never past the end of TMEM), marking the palette entries they use.
    void add(uint32_t address, uint32_t count) {
        if (count == 0) return;
        const uint8_t* bytes = tmem_ + address;
        XXH3_64bits_update(&state_, bytes, count);
        if (!markPalette_) return;
        for (uint32_t i = 0; i < count; ++i) {
            if (fourBit_) {
                mark(bytes[i] & 0xF);
                mark(bytes[i] >> 4);
            } else {
                mark(bytes[i]);
            }
        }
    }

    // count palette bytes from address: they mark nothing.
    void addPaletteBytes(uint32_t address, uint32_t count) {
        XXH3_64bits_update(&state_, tmem_ + address, count);
    }

    void addValue(uint64_t value, uint32_t size) {
        uint8_t bytes[8];
        for (uint32_t i = 0; i < size; ++i) bytes[i] = uint8_t(value >> (8 * i));
        XXH3_64bits_update(&state_, bytes, size);
    }

    bool marked(uint32_t entry) const { return (used_[entry >> 6] >> (entry & 63) & 1) != 0; }

    uint64_t digest() const { return XXH3_64bits_digest(&state_); }

private:
    void mark(uint32_t entry) { used_[entry >> 6] |= uint64_t(1) << (entry & 63); }

    const uint8_t* tmem_;
    bool markPalette_;
    bool fourBit_;
    uint64_t used_[4] = {};
    XXH3_state_t state_;
};

struct Layout {
    uint32_t range; // R: addresses wrap within it
    uint32_t version;
};

// One span of texels: n bytes from a within the range, read from the half h.
void addSpan(HashStream& stream, const Layout& layout, uint32_t a, uint32_t n, uint32_t half, bool oddRow) {
    const uint32_t range = layout.range;
    uint32_t restAddress = a;
    uint32_t restLength = n;
    if (uint64_t(a) + n > range) {
        stream.add(a | half, range - a);
        restAddress = 0;
        restLength = std::min(n - (range - a), a);
    }
    if (layout.version < 4 || !oddRow) {
        stream.add(restAddress | half, restLength);
        return;
    }
    // Odd rows swap the 32-bit halves of every 64-bit word: a partial last word's texels sit in its
    // other half.
    const uint32_t whole = restLength & ~7u;
    stream.add(restAddress | half, whole);
    const uint32_t remainder = restLength & 7;
    const uint32_t b = restAddress + whole;
    if (remainder >= 5) {
        stream.add(b | half, remainder - 4);
        stream.add((b + 4) | half, 4);
    } else if (remainder >= 1) {
        stream.add((b + 4) | half, remainder);
    }
}

void addPalette(HashStream& stream, const TileDescriptor& tile, uint32_t version) {
    // Only 16 palettes fit the upper half; the palette number is taken modulo 16 as the hardware's
    // 4-bit field would hold it.
    if (tile.siz == 0) {
        const uint32_t base = upperHalf + (tile.palette & 0xFu) * 128;
        bool all = true;
        for (uint32_t e = 0; e < 16; ++e) all = all && stream.marked(e);
        if (version < 5 || all) {
            stream.addPaletteBytes(base, 128);
            return;
        }
        for (uint32_t e = 0; e < 16; ++e) {
            if (stream.marked(e)) stream.addPaletteBytes(base + 8 * e, 8);
        }
        return;
    }
    if (version < 5) {
        stream.addPaletteBytes(upperHalf, 2048);
        return;
    }
    for (uint32_t group = 0; group < 4; ++group) {
        const uint32_t groupBase = upperHalf + 512 * group;
        bool all = true;
        for (uint32_t e = 0; e < 64; ++e) all = all && stream.marked(group * 64 + e);
        if (all) {
            stream.addPaletteBytes(groupBase, 512);
            continue;
        }
        for (uint32_t e = 0; e < 64; ++e) {
            if (stream.marked(group * 64 + e)) stream.addPaletteBytes(groupBase + 8 * e, 8);
        }
    }
}

} // namespace

uint64_t hashTMEM(const uint8_t* tmem, const TileDescriptor& tile, uint32_t width, uint32_t height,
                  uint32_t tlut, uint32_t version) {
    const uint32_t width16 = width & 0xFFFF;
    const uint32_t height16 = height & 0xFFFF;
    const bool rgba32 = tile.fmt == 0 && tile.siz == 3;
    const Layout layout{rgba32 || (tlut != 0 && version >= 3) ? upperHalf : uint32_t(tmemSize), version};
    const uint32_t shift = rgba32 ? 2 : tile.siz;
    const uint32_t rowBytes = std::max(1u, (width16 << shift) >> 1);
    const uint32_t stride = uint32_t(tile.line) * 8;
    const uint32_t start = (uint32_t(tile.tmem) * 8) & (layout.range - 1);

    HashStream stream(tmem, version >= 5 && tlut != 0, tile.siz == 0);
    const uint32_t halves = rgba32 ? 2 : 1;
    if (version <= 1 || stride <= rowBytes) {
        const uint32_t length = stride * (height16 - 1) + rowBytes;
        for (uint32_t h = 0; h < halves; ++h) addSpan(stream, layout, start, length, h * upperHalf, false);
    } else {
        for (uint32_t h = 0; h < halves; ++h) {
            for (uint32_t row = 0; row < height16; ++row) {
                addSpan(stream, layout, (start + row * stride) & (layout.range - 1), rowBytes, h * upperHalf,
                        (row & 1) != 0);
            }
        }
    }
    if (tlut != 0) addPalette(stream, tile, version);
    stream.addValue(width16, 2);
    stream.addValue(height16, 2);
    stream.addValue(tlut, 4);
    stream.addValue(tile.line, 2);
    stream.addValue(tile.siz, 1);
    stream.addValue(tile.fmt, 1);
    return stream.digest();
}

} // namespace Lumara
