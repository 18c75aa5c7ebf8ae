// The end of a frame's look at every texture tile a draw call samples: whether its tile copy serves
// all it samples, whether it can read TMEM directly, and the developer messages about tiles whose
// clamp or mask settings defeat the fast sampling path.
#include "lumara/app/user_configuration.h"
#include "lumara/dl/state.h"
#include "lumara/dl/texture_memory.h"
#include "lumara/frame/workload.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace Lumara {

namespace {

// The texels one axis of a tile samples, relative to its upper-left texel.
struct SampledRange {
    int64_t min = 0;
    int64_t max = 0;
};

// Limits the sampled coordinates by what the tile's clamp and mask allow. Low and high are scaled
// to texels and made relative to ul, which like lr is 10.2 fixed point; max is the bound the
// caller works with, while min only decides whether a masked axis wraps.
SampledRange sampledRange(int32_t low, int32_t high, float scale, uint16_t ul, uint16_t lr, uint8_t mask,
                          bool clamped) {
    SampledRange range;
    // An inverted rectangle says nothing about the coordinates, so the widest range is assumed and
    // the clamp or mask below has to narrow it.
    if (low > high) {
        range.min = std::numeric_limits<int32_t>::min();
        range.max = std::numeric_limits<int32_t>::max();
    } else {
        const int64_t origin = ul >> 2;
        range.min = static_cast<int64_t>(std::trunc(static_cast<double>(low) * scale)) - origin;
        range.max = static_cast<int64_t>(std::ceil(static_cast<double>(high) * scale)) - origin;
    }
    if (clamped) {
        if (range.min <= 0) range.min = 0;
        // The 10.2 distance is rounded up, so 125 quarter texels give 32. In 64 bits an lr below
        // ul gives a zero or negative bound instead of wrapping.
        range.max = std::min<int64_t>(range.max, (int64_t{lr} - int64_t{ul} + 3) >> 2);
    }
    if (mask != 0) {
        const int64_t extent = int64_t{1} << std::min<uint32_t>(mask, 15);
        // A negative coordinate wraps round to the far end of the masked extent, so the full
        // extent must count as sampled: with mask 5 and min -1, max becomes 32 whatever it was.
        // After a clamp min is never negative.
        if (range.min < 0) range.max = extent;
        range.max = std::min(range.max, extent);
    }
    return range;
}

// Brings the bound into the 16-bit size fields: negative becomes 0, and anything larger than 65535
// becomes 65535.
uint16_t sampledExtent(int64_t max) {
    return static_cast<uint16_t>(std::clamp<int64_t>(max, 0, 0xFFFF));
}

void addTileMessage(Workload& current, const char* text, uint32_t tile) {
    Workload::Warning warning;
    warning.kind = Workload::Warning::TextureTile;
    warning.message = "Texture tile #" + std::to_string(tile) + ": " + text;
    warning.index = tile;
    current.warnings.push_back(std::move(warning));
}

} // namespace

// Settles fromTileCopy and exceedsTMEM for each valid call tile, in an order that matters: the
// tile copy is tested first, then a doubtful size is measured again, and the last message reports
// the flag as it stands after both.
void State::checkCallTiles(Workload& current) {
    const bool developer = ext.userConfig != nullptr && ext.userConfig->developerMode;
    for (uint32_t i = 0; i < current.drawCallTiles.size(); i++) {
        DrawCallTile& callTile = current.drawCallTiles[i];
        if (callTile.valid != 1) continue;
        const TileDescriptor& d = callTile.tile;
        // A mask of 0 counts as clamped, so each axis passed to sampledRange has at least one
        // limit, the clamp or the mask.
        const bool clampS = (d.cms & 2) != 0 || d.masks == 0;
        const bool clampT = (d.cmt & 2) != 0 || d.maskt == 0;
        if (developer && clampS && d.uls > d.lrs) {
            addTileMessage(current,
                           "The tile uses horizontal clamp, but the left coordinate is a higher "
                           "value than the right coordinate. Only one column of pixels can be used.",
                           i);
        }
        if (developer && clampT && d.ult > d.lrt) {
            addTileMessage(current,
                           "The tile uses vertical clamp, but the top coordinate is a higher "
                           "value than the bottom coordinate. Only one row of pixels can be used.",
                           i);
        }
        if (callTile.fromTileCopy == 0 && callTile.exceedsTMEM == 0) continue;

        // rdpTiles runs parallel to drawCallTiles, so the same index gives the shift scales of
        // this tile.
        const RDPTile& gpuTile = current.rdpTiles[i];
        const FixedRect& rect = callTile.sampleRect;
        const SampledRange s =
            sampledRange(rect.ulx, rect.lrx, gpuTile.shiftScaleS, d.uls, d.lrs, d.masks, clampS);
        const SampledRange t =
            sampledRange(rect.uly, rect.lry, gpuTile.shiftScaleT, d.ult, d.lrt, d.maskt, clampT);
        if (callTile.fromTileCopy != 0) {
            if (s.max <= callTile.tileCopyWidth && t.max <= callTile.tileCopyHeight) {
                // The copy covers all that is sampled, so TMEM's capacity no longer matters. If it
                // does not, the tile falls back to TMEM and its exceedsTMEM flag stands for the
                // steps below.
                callTile.exceedsTMEM = 0;
            } else {
                callTile.fromTileCopy = 0;
            }
        }
        if (callTile.exceedsTMEM != 0 && (callTile.sampledWidth > 4096 || callTile.sampledHeight > 4096)) {
            callTile.sampledWidth = sampledExtent(s.max);
            callTile.sampledHeight = sampledExtent(t.max);
            callTile.exceedsTMEM = exceedsTMEM(callTile.sampledWidth, callTile.sampledHeight, d.siz, d.line,
                                               callTile.tlut != 0 || isSplitTile(d))
                                       ? 1
                                       : 0;
        }
        if (developer && callTile.exceedsTMEM != 0) {
            addTileMessage(current,
                           "The tile can sample more bytes than what TMEM can hold due to using "
                           "a big mask or big clamp coordinates. Unable to provide a fast path for texture "
                           "sampling.",
                           i);
        }
    }
}

} // namespace Lumara
