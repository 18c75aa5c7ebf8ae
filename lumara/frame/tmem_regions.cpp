// The framebuffer manager's record of TMEM ranges loaded from framebuffers, the rectangles such loads
// read, and the ids of the tile copies that serve them.
#include "lumara/frame/framebuffer_manager.h"

#include "lumara/frame/render_target_sizing.h"

#include <algorithm>

namespace Lumara {

namespace {

// Distance in words between the two pieces of a split load. recordTMEMLoad writes the second piece
// this far above the first and findTMEMRegion looks for it there, so both have to use the same
// value.
constexpr uint32_t upperHalf = 256; // TMEM words
constexpr uint32_t tmemWordCount = 512;

// Both ranges are half open, so [0, 8) and [8, 16) do not overlap.
bool overlapsWords(const TMEMRegion& region, uint32_t start, uint32_t end) {
    return region.tmemStart < end && start < region.tmemEnd;
}

} // namespace

// The index of the largest count; max_element keeps the first maximum, so a tie goes to the lower
// index and all-zero counts give 0.
uint32_t Framebuffer::dominantDither() const {
    return static_cast<uint32_t>(std::max_element(std::begin(ditherCounts), std::end(ditherCounts)) -
                                 std::begin(ditherCounts));
}

// Expects wrapMask to be a run of low bits. Words 500 to 519 under mask 511 become the pieces
// [500, 512) and [0, 8). The sums are widened to 64 bits because a mask of 0xFFFFFFFF plus one
// would wrap to 0.
void FramebufferManager::discardTMEMRegions(uint32_t tmemWord, uint32_t words, uint32_t wrapMask) {
    // A load never overwrites more than all of TMEM: at most two pieces, the second from word 0.
    const uint32_t wrap = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{wrapMask} + 1, tmemWordCount));
    const uint32_t start = tmemWord & wrapMask;
    const uint32_t length = std::min(words, wrap);
    const uint32_t firstEnd = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{start} + length, wrap));
    discardTMEMRange(start, firstEnd);
    // As length is at most wrap, this piece ends at or before start and cannot reach into the
    // first one.
    if (uint64_t{start} + length > wrap) discardTMEMRange(0, start + length - wrap);
}

// Cuts [start, rangeEnd) out of each region: one inside the range goes, one reaching past it is
// trimmed, and one around it is split. Cutting [40, 60) from [0, 100) leaves [0, 40) and [60,
// 100). Remainders keep tileCopyId and mark, so they still count towards fromFramebuffer.
void FramebufferManager::discardTMEMRange(uint32_t start, uint32_t rangeEnd) {
    for (auto it = tmemRegions_.begin(); it != tmemRegions_.end();) {
        TMEMRegion& region = *it;
        if (!overlapsWords(region, start, rangeEnd)) {
            ++it;
            continue;
        }
        if (start <= region.tmemStart && region.tmemEnd <= rangeEnd) {
            it = tmemRegions_.erase(it);
            continue;
        }
        // What stays of a region no longer holds the whole rectangle of its tile.
        region.tile = FramebufferTile{};
        if (region.tmemStart < start && rangeEnd < region.tmemEnd) {
            TMEMRegion upper;
            upper.tmemStart = rangeEnd;
            upper.tmemEnd = region.tmemEnd;
            upper.tileCopyId = region.tileCopyId;
            upper.mark = region.mark;
            // The old end has been copied to upper by now; trimming the region any earlier would
            // lose the words above the range.
            region.tmemEnd = start;
            // The iterator now stands on the new upper piece, and the increment below steps past
            // it. That piece begins at rangeEnd, so it needs no further test.
            it = tmemRegions_.insert(std::next(it), upper);
        } else if (region.tmemStart < start) {
            region.tmemEnd = start;
        } else {
            region.tmemStart = rangeEnd;
        }
        ++it;
    }
}

// Appends regions without removing those they overlap; that is the work of discardTMEMRegions. A
// new region has only an address in its tile and a tileCopyId of 0. The pointers in `created` let
// the caller complete it, and they die with the region when a discard erases it.
void FramebufferManager::recordTMEMLoad(uint32_t framebufferAddress, uint32_t tmemWord, uint32_t words,
                                        uint32_t wrapMask, bool split, bool overlaps,
                                        std::vector<TMEMRegion*>* created) {
    const auto add = [&](uint32_t start) {
        TMEMRegion region;
        region.tmemStart = start;
        region.tmemEnd = start + words;
        region.tile.address = framebufferAddress;
        region.mark = overlaps;
        tmemRegions_.push_back(region);
        if (created != nullptr) created->push_back(&tmemRegions_.back());
    };
    const uint32_t start = tmemWord & wrapMask;
    add(start);
    // Word 16 with 32 words gives [16, 48) and [272, 304), the lower piece first in `created`.
    if (split) add(start + upperHalf);
}

// Clears only the marks: the regions, their tiles and their copy ids stay, so findTMEMRegion can
// still answer with a tile copy.
void FramebufferManager::resetTMEMRegionMarks() {
    for (TMEMRegion& region : tmemRegions_) region.mark = false;
}

// The first region with a valid tile that contains the whole request decides the answer, even if
// it then fails a check and leaves the height at 0. Later regions and the palette search are not
// looked at in that case, and fromFramebuffer covers the regions visited so far.
TMEMRegionAnswer FramebufferManager::findTMEMRegion(uint32_t start, uint32_t end, uint32_t lineWidth,
                                                    uint8_t siz, uint8_t fmt, bool searchPalette,
                                                    uint32_t paletteIndex) const {
    TMEMRegionAnswer answer;
    const bool split = fmt == 0 && siz == 3;
    for (auto it = tmemRegions_.begin(); it != tmemRegions_.end(); ++it) {
        const TMEMRegion& region = *it;
        if (region.mark && overlapsWords(region, start, end)) answer.fromFramebuffer = true;
        if (!region.tile.isValid() || region.tmemStart > start || end > region.tmemEnd) continue;

        const FramebufferTile& tile = region.tile;
        // At size 2 on both sides, formats 0 and 5 count as the same, so neither alone asks for
        // reinterpretation.
        const bool sameFormat = tile.fmt == fmt || (tile.siz == 2 && siz == 2 && (tile.fmt == 0 || tile.fmt == 5) &&
                                                    (fmt == 0 || fmt == 5));
        answer.reinterpret = tile.siz == 1 || !sameFormat;
        uint32_t width = tile.right - tile.left;
        if (lineWidth != tile.lineWidth || siz != tile.siz) {
            // Another pixel size is accepted only if a line spans the same bytes. A size 2 tile
            // with lineWidth 64 and width 32 serves a size 1 request with lineWidth 128, as width
            // 64; a size 3 request needs lineWidth 32 and gets width 16.
            if (siz < tile.siz && lineWidth == (tile.lineWidth << (tile.siz - siz))) {
                width <<= tile.siz - siz;
            } else if (siz > tile.siz && tile.lineWidth == (lineWidth << (siz - tile.siz))) {
                width >>= siz - tile.siz;
            } else {
                return answer;
            }
            answer.reinterpret = true;
        }
        if (split) {
            // Both halves must carry the same copy id; if the upper one was discarded or reloaded,
            // the lower alone cannot serve the request.
            const bool partnered = std::any_of(tmemRegions_.begin(), tmemRegions_.end(), [&](const TMEMRegion& r) {
                return r.tmemStart == region.tmemStart + upperHalf && r.tileCopyId == region.tileCopyId;
            });
            if (!partnered) return answer;
        }
        answer.tileCopyId = region.tileCopyId;
        answer.width = width;
        answer.lineWidth = lineWidth;
        answer.height = tile.bottom - tile.top;
        // Size and format are those of the tile, while width and lineWidth are in the request's
        // texels.
        answer.siz = tile.siz;
        answer.fmt = tile.fmt;
        return answer;
    }
    // Reached only when no region decided above, and it can only set fromFramebuffer. With siz 0
    // each palette takes 16 words, so index 3 covers [304, 320); otherwise the entire upper half
    // is tested, or for a split request its upper piece.
    if (searchPalette) {
        uint32_t paletteStart = upperHalf, paletteEnd = 2 * upperHalf;
        if (split) {
            paletteStart = start + upperHalf;
            paletteEnd = end + upperHalf;
        } else if (siz == 0) {
            paletteStart = upperHalf + 16 * paletteIndex;
            paletteEnd = paletteStart + 16;
        }
        for (const TMEMRegion& region : tmemRegions_) {
            if (region.mark && overlapsWords(region, paletteStart, paletteEnd)) answer.fromFramebuffer = true;
        }
    }
    return answer;
}

// Turns a byte range into a pixel rectangle of the framebuffer, clipped to its size. On false,
// `tile` is left as it was.
bool FramebufferManager::makeFramebufferTile(const Framebuffer& framebuffer, uint32_t start, uint32_t end,
                                             uint32_t lineWidth, uint32_t lineCount, FramebufferTile& tile) const {
    const uint64_t rowBytes = framebuffer.imageRowBytes(framebuffer.width);
    // Sizes 1, 2 and 3 give 1, 2 and 4 bytes; size 0 gives 0 and is refused below, before anything
    // divides by it.
    const uint32_t bytesPerPixel = (1u << framebuffer.siz) >> 1;
    if (rowBytes == 0 || bytesPerPixel == 0) return false;
    uint64_t from = start;
    if (from < framebuffer.address) {
        // Moves a start before the framebuffer forward by whole rows, which keeps its column. With
        // address 1000 and 640 bytes a row, start 900 becomes 1540, offset 540 in row 0.
        from += (framebuffer.address - from + rowBytes - 1) / rowBytes * rowBytes;
    }
    if (from >= framebuffer.addressEnd || from > end) return false;
    const uint64_t offset = from - framebuffer.address;
    if (offset % bytesPerPixel != 0) return false;
    const uint64_t reach = std::min<uint64_t>(framebuffer.addressEnd, end) - framebuffer.address;
    const uint64_t rowsAvailable = (reach + rowBytes - 1) / rowBytes;
    const uint64_t top = offset / rowBytes;
    const uint64_t left = (offset % rowBytes) / bytesPerPixel;
    uint64_t right = lineWidth != 0 ? left + lineWidth : rowBytes / bytesPerPixel;
    uint64_t bottom;
    if (lineCount != 0) {
        bottom = top + lineCount;
    } else {
        const uint64_t length = end - from;
        // Without a line count, a range of a row or more must begin at column 0, or it would not
        // form a rectangle. A shorter range counts as one row; 1600 bytes at 640 a row give two.
        if (length >= rowBytes && left != 0) return false;
        bottom = top + (length < rowBytes ? 1 : length / rowBytes);
    }
    right = std::min<uint64_t>(right, framebuffer.width);
    bottom = std::min<uint64_t>({bottom, framebuffer.height, rowsAvailable});
    if (bottom <= top || right <= left) return false;
    tile = FramebufferTile{};
    tile.address = framebuffer.address;
    tile.siz = framebuffer.siz;
    tile.fmt = framebuffer.fmt;
    tile.left = static_cast<uint32_t>(left);
    tile.top = static_cast<uint32_t>(top);
    tile.right = static_cast<uint32_t>(right);
    tile.bottom = static_cast<uint32_t>(bottom);
    // Keeps the line width asked for even where the right edge was clipped, since findTMEMRegion
    // compares it with the request's.
    tile.lineWidth = lineWidth != 0 ? lineWidth : tile.right - tile.left;
    tile.ditherPattern = framebuffer.dominantDither();
    return true;
}

// Reuses a copy of the same aligned size that was not yet taken in this generation. Stamping it
// with generation_ keeps two acquisitions in one generation from sharing an id.
uint64_t FramebufferManager::acquireTileCopyId(uint32_t width, uint32_t height) {
    const uint32_t alignedWidth = roundUp32(width), alignedHeight = roundUp32(height);
    uint64_t largest = 0;
    for (auto& [id, copy] : tileCopies_) {
        if (copy.alignedWidth == alignedWidth && copy.alignedHeight == alignedHeight &&
            copy.generation != generation_) {
            copy.width = width;
            copy.height = height;
            copy.generation = generation_;
            return id;
        }
        largest = std::max(largest, id);
    }
    // The loop has seen all the ids by now, so this one is unused. Ids start at 1, which leaves 0
    // for regions without a copy.
    const uint64_t id = largest + 1;
    TileCopy& copy = tileCopies_[id];
    copy.id = id;
    copy.alignedWidth = alignedWidth;
    copy.alignedHeight = alignedHeight;
    copy.width = width;
    copy.height = height;
    copy.generation = generation_;
    return id;
}

void FramebufferManager::makeTileCopyOperation(FramebufferOperation& operation, uint64_t id,
                                               const FramebufferTile& tile) {
    operation = FramebufferOperation{};
    operation.kind = FramebufferOperation::CreateTileCopy;
    operation.createTileCopy.address = tile.address;
    operation.createTileCopy.tileCopyId = id;
    operation.createTileCopy.tile = tile;
}

} // namespace Lumara
