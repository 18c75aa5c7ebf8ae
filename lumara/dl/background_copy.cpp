// BG_COPY: a background copied 1:1 from RDRAM, in strips as tall as TMEM holds, or at once when the
// whole-image path serves it.
#include "lumara/app/enhancement_configuration.h"
#include "lumara/dl/background_record.h"
#include "lumara/dl/gbi_background_object.h"
#include "lumara/dl/gbi_fields.h"
#include "lumara/dl/rdp.h"
#include "lumara/dl/rsp.h"
#include "lumara/dl/state.h"

namespace Lumara {

namespace {

// Copy mode steps four texels per pixel; one line per screen line.
constexpr int16_t copyDsdx = 4096, copyDtdy = 1024;

} // namespace

void gbiBackgroundCopy(State* state, DisplayList** cursor) {
    const std::optional<BackgroundRecord> record =
        readBackgroundRecord(*state, state->rsp->fromSegmentedMasked(gbiCommand(cursor).w1));
    // A strip height that rounds to nothing cannot be drawn.
    const uint32_t h = record ? (record->imageFmt == 2 ? record->tmemH / 2u : record->tmemH) : 0;
    if (h == 0) return;
    const BackgroundRecord& bg = *record;
    RDP& rdp = *state->rdp;
    setWholeBackgroundImage(*state, bg);
    const int32_t left = bg.frameX, right = bg.frameX + bg.frameW - 4;
    const uint16_t lrs = static_cast<uint16_t>(bg.imageW - 4);

    const EnhancementConfiguration* enhancement = state->ext.enhancementConfig;
    uint64_t hash = 0;
    if (enhancement != nullptr && enhancement->framebufferFastPath && beginWholeBackground(*state, bg, hash)) {
        const uint16_t lrt = static_cast<uint16_t>(bg.imageH - 4);
        rdp.setReplacementHash(0, hash);
        rdp.setTileSize(0, 0, 0, lrs, lrt);
        rdp.loadTile(7, 0, 0, lrs, lrt);
        rdp.texRect(left, bg.frameY, right, bg.frameY + bg.frameH - 4, 0, 0, 0, copyDsdx, copyDtdy, false);
        rdp.clearReplacementHash(0);
        state->endDrawCallGroup();
        return;
    }

    // A last strip shorter than h is not drawn.
    rdp.setTileSize(0, 0, 0, lrs, static_cast<uint16_t>(h - 4));
    for (uint32_t i = 0; i < bg.imageH / h; i++) {
        const uint32_t l = h * i;
        rdp.loadTile(7, 0, static_cast<uint16_t>(l), lrs, static_cast<uint16_t>(h + l - 4));
        const int32_t top = bg.frameY + static_cast<int32_t>(l);
        rdp.texRect(left, top, right, top + static_cast<int32_t>(h) - 4, 0, 0, 0, copyDsdx, copyDtdy, false);
    }
    state->endDrawCallGroup();
}

} // namespace Lumara
