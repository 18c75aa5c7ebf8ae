// The rasteriser's texture loads: the commands record what they load, the replay at full sync copies
// it byte for byte into TMEM.
#include "lumara/app/user_configuration.h"
#include "lumara/dl/draw_attribute_names.h"
#include "lumara/dl/rdp.h"
#include "lumara/dl/state.h"
#include "lumara/frame/workload.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace Lumara {

namespace {

// Ranges are computed wide; a range beyond the 32-bit address space is held at its end.
uint32_t clampAddress(int64_t address) {
    // Clamping comes before the cast, which would otherwise turn 0x100000010 into 0x10.
    return static_cast<uint32_t>(std::clamp<int64_t>(address, 0, UINT32_MAX));
}

int64_t rowStart(const TextureImage& image, uint32_t s, uint32_t t) {
    // A texel is 2 to the power of siz half bytes, so s = 10 adds 5 bytes at siz 0 and 20 at siz
    // 2. An odd s at siz 0 rounds down to the byte that holds it.
    return int64_t{image.address} + ((int64_t{s} << image.siz) >> 1) + int64_t{textureImageRowBytes(image)} * t;
}

__attribute__((format(printf, 1, 2))) std::string formatWarning(const char* format, ...) {
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    // Longer messages are cut to 255 characters and still end in a terminator.
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}

// TMEM words a load of this many bytes fills; held to TMEM's size.
uint32_t wordCount(int64_t bytes) {
    // A remainder under eight bytes is dropped, and 4096 bytes or more give 512.
    return static_cast<uint32_t>(std::clamp<int64_t>(bytes >> 3, 0, RDP::TMEMWordCount));
}

// Split tiles wrap within each 2 KiB half.
uint32_t tmemWrapMask(bool split) {
    // The masks apply to 64-bit word indices: 256 words are 2 KiB and 512 are the whole 4 KiB.
    return split ? 255 : 511;
}

} // namespace

void RDP::loadTile(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt) {
    // The coordinates are kept even when the load below is dropped, so the tile's size changes
    // either way.
    storeTileCoordinates(tile, uls, ult, lrs, lrt);
    if (uls > lrs) {
        return;
    }
    recordLoad(LoadOperation::Tile, tile & 7, uls, ult, lrs, lrt);
}

void RDP::loadBlock(uint8_t tile, uint16_t sl, uint16_t tl, uint16_t sh, uint16_t dxt) {
    // For a block the fourth field holds dxt, not a lower edge. A block of 2048 texels or more is
    // stored in the tile but not recorded.
    storeTileCoordinates(tile, sl, tl, sh, dxt);
    if (sl > sh || sh >= 2048) {
        return;
    }
    recordLoad(LoadOperation::Block, tile & 7, sl, tl, sh, dxt);
}

void RDP::loadTLUT(uint8_t tile, uint16_t sl, uint16_t tl, uint16_t sh, uint16_t th) {
    storeTileCoordinates(tile, sl, tl, sh, th);
    // There is no range check here: an inverted palette range is still recorded, and
    // loadTLUTIntoTMEM just skips its bookkeeping.
    recordLoad(LoadOperation::TLUT, tile & 7, sl, tl, sh, th);
}

void RDP::storeTileCoordinates(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt) {
    TileDescriptor& t = tiles[tile & 7];
    t.uls = uls;
    t.ult = ult;
    t.lrs = lrs;
    t.lrt = lrt;
}

// The tile number must already be below 8, as the three callers ensure with their mask.
void RDP::recordLoad(uint32_t type, uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt) {
    Workload& workload = state->workload();
    const TileDescriptor& t = tiles[tile];
    // This is the index the operation will get when it is appended at the end, so nothing in
    // between may append another load.
    const uint32_t n = static_cast<uint32_t>(workload.loadOperations.size());
    // The warnings are informational; a mismatched load is still recorded the same way.
    if (state->ext.userConfig != nullptr && state->ext.userConfig->developerMode) {
        if (type != LoadOperation::TLUT && t.siz != textureImage.siz) {
            const uint32_t imageSiz = textureImage.siz, tileSiz = t.siz, tileNumber = tile;
            warn(type == LoadOperation::Tile
                     ? formatWarning("Load Operation #%u: RDP::loadTile called with texture image siz %u and tile "
                                     "descriptor #%u with siz %u. Pixel size mismatch might not work correctly.",
                                     n, imageSiz, tileNumber, tileSiz)
                     : formatWarning("Load Operation #%u: RDP::loadBlock called with texture image siz %u and "
                                     "tile descriptor #%u with siz %u. Pixel size mismatch might not work "
                                     "correctly.",
                                     n, imageSiz, tileNumber, tileSiz),
                 n);
        }
        if (type == LoadOperation::TLUT && textureImage.siz != 2) {
            warn(formatWarning("Load Operation #%u: RDP::loadTLUT called with incorrect texture image siz %u. "
                               "Loading TLUTs that don't use 16-bit formats might not work correctly.",
                               n, uint32_t{textureImage.siz}),
                 n);
        }
        if (type == LoadOperation::TLUT && t.siz != 0) {
            warn(formatWarning("Load Operation #%u: RDP::loadTLUT called with incorrect tile descriptor #%u with "
                               "siz %u. Loading TLUTs that don't use 4-bit formats as their tile size might not "
                               "work correctly.",
                               n, uint32_t{tile}, uint32_t{t.siz}),
                 n);
        }
    }
    // The bookkeeping runs when the command arrives because it depends on the current framebuffer
    // pair, which may have to be closed before later primitives sample this load. No texel is
    // copied at this point.
    switch (type) {
    case LoadOperation::Tile:
        loadTileIntoTMEM(t, textureImage, true);
        break;
    case LoadOperation::Block:
        loadBlockIntoTMEM(t, textureImage, true);
        break;
    default:
        loadTLUTIntoTMEM(t, textureImage, true);
        break;
    }
    LoadOperation operation;
    operation.type = type;
    // The tile and texture image are saved with the operation, so later setTile or setTextureImage
    // commands do not affect its replay.
    operation.tile = t;
    operation.texture = textureImage;
    operation.tileIndex = tile;
    operation.uls = uls;
    operation.ult = ult;
    operation.lrs = lrs;
    operation.lrt = lrt;
    workload.loadOperations.push_back(operation);
    // The tile registers may be the same, but the next primitive can sample different texture
    // memory and so needs its own draw call.
    mark(DrawAttribute::Texture);
}

void RDP::warn(std::string text, uint32_t index) {
    Workload::Warning warning;
    warning.kind = Workload::Warning::LoadOperation;
    warning.message = std::move(text);
    warning.index = index;
    state->workload().warnings.push_back(std::move(warning));
}

bool RDP::loadTileIntoTMEM(const TileDescriptor& tile, const TextureImage& image, bool recordOnly) {
    if (!recordOnly) {
        return Lumara::loadTileIntoTMEM(tmem, tile, image, rdramView());
    }
    // Tile coordinates are in quarter texels, so the shift leaves whole ones.
    const int64_t uls = tile.uls >> 2, ult = tile.ult >> 2, lrs = tile.lrs >> 2, lrt = tile.lrt >> 2;
    // An empty range returns true because having nothing to record is not a failure. The siz limit
    // also keeps the shift counts below from going negative.
    if (uls > lrs || ult > lrt || tile.siz > 3) {
        return true;
    }
    const int64_t start = rowStart(image, static_cast<uint32_t>(uls), static_cast<uint32_t>(ult));
    // A 64-bit word holds 16 >> siz texels. Columns 0 to 31 at siz 2 give (31 >> 2) + 1 = 8 words
    // per row.
    const int64_t words = ((lrs - uls) >> (4 - tile.siz)) + 1;
    const int64_t rows = lrt - ult + 1;
    // Only the words read from the last row are counted, not its full image row, so framebuffer
    // data beyond them does not count as touched.
    const int64_t end = start + int64_t{textureImageRowBytes(image)} * (rows - 1) + 8 * words;
    checkFramebufferOverlap(clampAddress(start), clampAddress(end));
    const bool split = isSplitTile(tile);
    const int64_t stride = int64_t{tile.line} * 8;
    const uint32_t size = wordCount(stride * (rows - 1) + (words << (split ? 2 : 3)));
    const uint32_t wrapMask = tmemWrapMask(split);
    // Old regions must go before the new load is recorded, or this call would discard the ones
    // just added. It also runs for loads that do not come from a framebuffer, since they overwrite
    // the words as well.
    state->framebufferManager.discardTMEMRegions(tile.tmem, size, wrapMask);
    const uint32_t texelsPerLine = uint32_t{tile.line} << ((split ? 5 : 4) - tile.siz);
    recordFramebufferLoad(clampAddress(start), clampAddress(end), tile.tmem, size, wrapMask, texelsPerLine,
                          static_cast<uint32_t>(rows), split, true);
    return true;
}

bool RDP::loadBlockIntoTMEM(const TileDescriptor& tile, const TextureImage& image, bool recordOnly) {
    if (!recordOnly) {
        return Lumara::loadBlockIntoTMEM(tmem, tile, image, rdramView());
    }
    // Block coordinates are whole texels, so they are not shifted down by two as in the tile and
    // palette loads.
    const uint32_t sl = tile.uls, tl = tile.ult, sh = tile.lrs;
    if (sl > sh || sh >= 2048 || tile.siz > 3) {
        return true;
    }
    const int64_t start = rowStart(image, sl, tl);
    // A block is one continuous run: sl 0 and sh 1023 at siz 2 give 256 words, or 2048 bytes.
    const int64_t words = ((sh - sl) >> (4 - tile.siz)) + 1;
    checkFramebufferOverlap(clampAddress(start), clampAddress(start + 8 * words));
    const bool split = isSplitTile(tile);
    const uint32_t size = wordCount(words << (split ? 2 : 3));
    const uint32_t wrapMask = tmemWrapMask(split);
    state->framebufferManager.discardTMEMRegions(tile.tmem, size, wrapMask);
    // A block has no line length or row count of its own, so both are passed as 0, though a tile
    // is still asked for.
    recordFramebufferLoad(clampAddress(start), clampAddress(start + 8 * words), tile.tmem, size, wrapMask, 0, 0,
                          split, true);
    return true;
}

bool RDP::loadTLUTIntoTMEM(const TileDescriptor& tile, const TextureImage& image, bool recordOnly) {
    if (!recordOnly) {
        return Lumara::loadTLUTIntoTMEM(tmem, tile, image, rdramView());
    }
    const int64_t sl = tile.uls >> 2, tl = tile.ult >> 2, sh = tile.lrs >> 2, th = tile.lrt >> 2;
    if (sl > sh || tl > th) {
        return true;
    }
    const int64_t start = rowStart(image, static_cast<uint32_t>(sl), static_cast<uint32_t>(tl));
    const int64_t entries = sh - sl + 1;
    const int64_t rows = th - tl + 1;
    // Entries are two bytes each, so a single row of 256 reads 512 bytes.
    const int64_t end = start + int64_t{textureImageRowBytes(image)} * (rows - 1) + 2 * entries;
    checkFramebufferOverlap(clampAddress(start), clampAddress(end));
    const bool split = isSplitTile(tile);
    const int64_t stride = int64_t{tile.line} * 32;
    const uint32_t size = wordCount(stride * (rows - 1) + (split ? entries : 2 * entries));
    const uint32_t wrapMask = tmemWrapMask(split);
    state->framebufferManager.discardTMEMRegions(tile.tmem, size, wrapMask);
    // The last argument is false, so a palette taken from a framebuffer is noted in TMEM without a
    // tile copy.
    recordFramebufferLoad(clampAddress(start), clampAddress(end), tile.tmem, size, wrapMask, 0, 0, split, false);
    return true;
}

} // namespace Lumara
