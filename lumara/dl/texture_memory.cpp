/*
 * Replays tile, block and palette loads from RDRAM into a TMEM array, and measures and hashes the
 * RDRAM span behind a background rectangle. Each load turns the tile's coordinates into a source
 * start and a count, checks the whole source span against RDRAM before the first write, then moves
 * the data through writeWord one 64-bit word at a time. Tile and palette loads share startRows to
 * drop rows that would be overwritten anyway. The background hash takes its span from
 * backgroundSourceRange and touches no TMEM.
 */
#include "lumara/dl/texture_memory.h"

#include "runtime/guest_memory.h"

#include <xxhash.h>

#include <cstring>

namespace Lumara {

namespace {

// Guest memory stands for KSEG0: physical address a is guest address 0x80000000 | a.
constexpr uint32_t kseg0 = 0x80000000u;

// Where the rows of a load go: byte position masks and the parity that swaps a row's 32-bit halves.
struct RowLayout {
    bool split = false;
    // A split tile writes both 2 KiB halves at the same position, so its positions wrap at 2048
    // instead of 4096.
    uint32_t rowMask() const { return split ? 0x7FF : 0xFFF; }
    uint32_t baseMask() const { return split ? 0x7F8 : 0xFF8; }
};

// Writes one 64-bit source word (bytes in the console's order) at TMEM position p; returns the next p.
// Positions stay multiples of 8 (4 for split tiles), so XORing the parity moves whole 32-bit halves.
uint32_t writeWord(TMEM& tmem, const uint8_t word[8], uint32_t p, uint32_t odd, bool split) {
    if (!split) {
        const uint32_t at = p & 0xFF8;
        // odd is 0 or 4: with 4 the first half of the word lands at offset 4 and the second at
        // offset 0.
        std::memcpy(&tmem[at + odd], word, 4);
        std::memcpy(&tmem[at + (4 ^ odd)], word + 4, 4);
        return (p + 8) & 0xFFF;
    }
    const uint32_t at = (p ^ odd) & 0x7FC;
    // The word holds two 32-bit texels. Their first two bytes go to the low half and their last
    // two to the high half, so the position advances by 4, not 8.
    const uint8_t low[4] = {word[0], word[1], word[4], word[5]};
    const uint8_t high[4] = {word[2], word[3], word[6], word[7]};
    std::memcpy(&tmem[at], low, 4);
    std::memcpy(&tmem[at + 0x800], high, 4);
    return (p + 4) & 0x7FF;
}

// Both paths deliver the bytes in the console's order. The aligned one takes two host-order 32-bit
// values and spells them out from the most significant byte down; other addresses go byte by byte.
void readWord(const RDRAMView& rdram, uint32_t address, uint8_t word[8]) {
    if ((address & 3) == 0) {
        for (uint32_t half = 0; half < 2; half++) {
            const uint32_t value = vexil::guest::read_u32(rdram.rdram, kseg0 | (address + 4 * half));
            word[4 * half] = static_cast<uint8_t>(value >> 24);
            word[4 * half + 1] = static_cast<uint8_t>(value >> 16);
            word[4 * half + 2] = static_cast<uint8_t>(value >> 8);
            word[4 * half + 3] = static_cast<uint8_t>(value);
        }
        return;
    }
    for (uint32_t i = 0; i < 8; i++) {
        word[i] = rdram.byte(address + i);
    }
}

// The rows of a tile or palette load past what fits in TMEM at this stride overwrite the first ones;
// those first rows are skipped. Returns the number skipped.
uint32_t rowsOverwritten(uint32_t rows, uint32_t stride, uint32_t rowBytesInTMEM, bool split) {
    // A zero stride would divide by zero below. Rows wider than the stride overlap their
    // neighbours, so all of them are written in order.
    if (stride == 0 || rowBytesInTMEM > stride) {
        return 0;
    }
    // Rounded up: with a stride of 64 bytes and no split, 64 rows fit, so a load of 100 rows skips
    // the first 36.
    const uint32_t fit = (stride + (split ? 2047 : 4095)) / stride;
    return fit < rows ? rows - fit : 0;
}

struct RowWalk {
    uint64_t start;
    uint32_t base;
    uint32_t odd;
    uint32_t rows;
};

// Starts the walk as if the skipped rows had been loaded: the source and the TMEM base move past
// them, and the parity is 4 after an odd number of rows, 0 after an even one.
RowWalk startRows(uint64_t start, uint32_t tmemWords, uint32_t stride, uint32_t rows, uint32_t rowBytes,
                  uint32_t rowBytesInTMEM, bool split) {
    const RowLayout layout{split};
    const uint32_t skipped = rowsOverwritten(rows, stride, rowBytesInTMEM, split);
    return {start + uint64_t{skipped} * rowBytes, (tmemWords * 8 + skipped * stride) & layout.baseMask(),
            (4 * skipped) & 4, rows - skipped};
}

} // namespace

uint8_t RDRAMView::byte(uint32_t address) const {
    return vexil::guest::read_u8(rdram, kseg0 | address);
}

bool loadTileIntoTMEM(TMEM& tmem, const TileDescriptor& tile, const TextureImage& image,
                      const RDRAMView& rdram) {
    const bool split = isSplitTile(tile);
    const uint32_t bpr = textureImageRowBytes(image);
    const uint32_t uls = tile.uls >> 2, ult = tile.ult >> 2, lrs = tile.lrs >> 2, lrt = tile.lrt >> 2;
    // An inverted rectangle loads nothing and still counts as success. A siz above 3 is turned
    // away too, which keeps the shift by 4 - siz below in range.
    if (uls > lrs || ult > lrt || tile.siz > 3) {
        return true;
    }
    // The image's siz sets the byte offset and the row pitch, while the tile's siz sets how many
    // words are copied; the two may differ.
    const uint64_t start = uint64_t{image.address} + ((uls << image.siz) >> 1) + uint64_t{bpr} * ult;
    // Whole 64-bit words are loaded even for a partial one: at siz 2 a word holds four texels, so
    // texels 0 to 31 take 8 words and 0 to 32 take 9.
    const uint32_t words = ((lrs - uls) >> (4 - tile.siz)) + 1;
    const uint32_t rows = lrt - ult + 1;
    const uint32_t stride = uint32_t{tile.line} * 8;
    // The last row needs only its own words, not a full image row. The sums are 64-bit so that
    // they cannot wrap past the check, and passing it makes the 32-bit casts below lossless.
    if (!rdram.holds(start, start + uint64_t{bpr} * (rows - 1) + 8ull * words)) {
        return false;
    }
    const RowLayout layout{split};
    RowWalk walk = startRows(start, tile.tmem, stride, rows, bpr, split ? 4 * words : 8 * words, split);
    uint8_t word[8];
    for (uint32_t row = 0; row < walk.rows; row++) {
        uint32_t p = walk.base;
        for (uint32_t i = 0; i < words; i++) {
            readWord(rdram, static_cast<uint32_t>(walk.start + 8ull * i), word);
            p = writeWord(tmem, word, p, walk.odd, split);
        }
        walk.start += bpr;
        walk.base = (walk.base + stride) & layout.rowMask();
        // Every other row is stored with its 32-bit halves swapped.
        walk.odd ^= 4;
    }
    return true;
}

bool loadBlockIntoTMEM(TMEM& tmem, const TileDescriptor& tile, const TextureImage& image,
                       const RDRAMView& rdram) {
    const bool split = isSplitTile(tile);
    // A block's coordinates are whole texels, so unlike the other two loads nothing is shifted
    // down by 2 here.
    const uint32_t sl = tile.uls, tl = tile.ult, sh = tile.lrs, dxt = tile.lrt;
    if (sl > sh || sh >= 2048 || tile.siz > 3) {
        return true;
    }
    const uint64_t start =
        uint64_t{image.address} + ((sl << image.siz) >> 1) + uint64_t{textureImageRowBytes(image)} * tl;
    const uint32_t words = ((sh - sl) >> (4 - tile.siz)) + 1;
    if (!rdram.holds(start, start + 8ull * words)) {
        return false;
    }
    uint32_t p = (uint32_t{tile.tmem} * 8) & (split ? 0x7F8 : 0xFFF);
    uint32_t odd = 0;
    uint32_t accumulator = 0;
    uint8_t word[8];
    for (uint32_t i = 0; i < words; i++) {
        readWord(rdram, static_cast<uint32_t>(start + 8ull * i), word);
        // The next position is taken after the parity flips and line jumps this word causes.
        writeWord(tmem, word, p, odd, split);
        accumulator += dxt;
        // dxt counts in 1/2048 of a line per word. With 256, the eighth word brings the sum to
        // 2048, so the ninth starts a new line with the parity flipped; with 0 the block stays one
        // unbroken line.
        while (accumulator >= 2048) {
            odd ^= 4;
            accumulator -= 2048;
            p += uint32_t{tile.line} * 8;
        }
        p = split ? (p + 4) & 0x7FF : (p + 8) & 0xFFF;
    }
    return true;
}

bool loadTLUTIntoTMEM(TMEM& tmem, const TileDescriptor& tile, const TextureImage& image,
                      const RDRAMView& rdram) {
    const bool split = isSplitTile(tile);
    const uint32_t bpr = textureImageRowBytes(image);
    const uint32_t sl = tile.uls >> 2, tl = tile.ult >> 2, sh = tile.lrs >> 2, th = tile.lrt >> 2;
    if (sl > sh || tl > th) {
        return true;
    }
    const uint64_t start = uint64_t{image.address} + ((sl << image.siz) >> 1) + uint64_t{bpr} * tl;
    const uint32_t entries = sh - sl + 1;
    const uint32_t rows = th - tl + 1;
    // Each 16-bit entry grows to 8 bytes in TMEM, so a line covers four times the bytes it does in
    // a tile load.
    const uint32_t stride = uint32_t{tile.line} * 32;
    if (!rdram.holds(start, start + uint64_t{bpr} * (rows - 1) + 2ull * entries)) {
        return false;
    }
    const RowLayout layout{split};
    RowWalk walk = startRows(start, tile.tmem, stride, rows, bpr, split ? 4 * entries : 8 * entries, split);
    for (uint32_t row = 0; row < walk.rows; row++) {
        uint32_t p = walk.base;
        for (uint32_t i = 0; i < entries; i++) {
            const uint32_t at = static_cast<uint32_t>(walk.start + 2ull * i);
            const uint8_t hi = rdram.byte(at), lo = rdram.byte(at + 1);
            // The entry is repeated four times to fill a word. Without a split all copies are
            // alike, so the parity swap changes nothing.
            const uint8_t word[8] = {hi, lo, hi, lo, hi, lo, hi, lo};
            p = writeWord(tmem, word, p, walk.odd, split);
        }
        walk.start += bpr;
        walk.base = (walk.base + stride) & layout.rowMask();
        walk.odd ^= 4;
    }
    return true;
}

bool exceedsTMEM(uint16_t sampledWidth, uint16_t sampledHeight, uint8_t siz, uint16_t line, bool halfTMEM) {
    // siz is capped at 2 because a 32-bit texel takes only two bytes in each half of TMEM.
    const int64_t firstRow = (int64_t{sampledWidth} << (siz < 2 ? siz : 2)) >> 1;
    const int64_t bytes = firstRow + (8 * int64_t{sampledHeight} - 8) * line;
    return bytes > (halfTMEM ? 2048 : 4096);
}

std::optional<ByteRange> backgroundSourceRange(const TextureImage& image, const BackgroundSource& source) {
    if (source.lrs < source.uls || source.ult > source.lrt || source.tileSiz > 3) {
        return std::nullopt;
    }
    const uint32_t bpr = textureImageRowBytes(image);
    const uint32_t uls = source.uls >> 2, ult = source.ult >> 2;
    const uint64_t start = uint64_t{image.address} + ((uls << image.siz) >> 1) + uint64_t{bpr} * ult;
    // One unbroken span from the first row's start to the end of the last row's words, so bytes
    // between the rows are included.
    const uint64_t length = uint64_t{(source.lrt >> 2) - ult} * bpr +
                            uint64_t{((source.lrs >> 2) - uls) >> (4 - source.tileSiz)} * 8 + 8;
    return ByteRange{start, start + length};
}

std::optional<uint64_t> backgroundTextureHash(const TextureImage& image, const BackgroundSource& source,
                                              const RDRAMView& rdram) {
    const std::optional<ByteRange> range = backgroundSourceRange(image, source);
    if (!range || !rdram.holds(range->start, range->end)) {
        return std::nullopt;
    }
    const uint64_t start = range->start;
    const uint64_t length = range->end - range->start;
    XXH3_state_t* state = XXH3_createState();
    XXH3_64bits_reset(state);
    uint8_t chunk[256];
    // Feeding the hash in pieces gives the same result as one pass, so the chunk size does not
    // affect it.
    for (uint64_t done = 0; done < length;) {
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(sizeof chunk, length - done));
        for (uint32_t i = 0; i < n; i++) {
            chunk[i] = rdram.byte(static_cast<uint32_t>(start + done + i));
        }
        XXH3_64bits_update(state, chunk, n);
        done += n;
    }
    // The order and widths of these updates are part of the hash; changing either changes every
    // result.
    XXH3_64bits_update(state, &source.siz, 1);
    XXH3_64bits_update(state, &source.fmt, 1);
    XXH3_64bits_update(state, &source.loadMode, 2);
    XXH3_64bits_update(state, &source.palette, 2);
    const uint64_t hash = XXH3_64bits_digest(state);
    XXH3_freeState(state);
    return hash;
}

} // namespace Lumara
