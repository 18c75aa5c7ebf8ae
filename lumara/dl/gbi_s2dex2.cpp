// The S2DEX2 family's command table (the second encoding's two-dimensional microcode).
#include "lumara/dl/gbi.h"
#include "lumara/dl/gbi_background_object.h"
#include "lumara/dl/gbi_fields.h"
#include "lumara/dl/gbi_shared_handlers.h"
#include "lumara/dl/rsp.h"
#include "lumara/dl/state.h"

namespace Lumara {

namespace {

void objRenderMode(State* state, DisplayList** cursor) {
    state->rsp->setObjRenderMode(gbiCommand(cursor).w1);
}

// A texture rectangle only when an RDPHALF_1 (0xE1) follows; otherwise RDPHALF_0, which does nothing.
void texRectOrHalf0(State* state, DisplayList** cursor) {
    if (gbiField(gbiCommand(cursor, 1).w0, 24, 8) == 0xE1) gbiTexRect(state, cursor);
}

} // namespace

void gbiSetupS2DEX2(GBI& table) {
    auto& h = table.handlers;
    h[0x00] = gbiNoOp;
    for (uint32_t opcode = 0x05; opcode <= 0x08; opcode++) h[opcode] = gbiObjectLoadTexture;
    h[0x09] = gbiBackground1Cycle;
    h[0x0A] = gbiBackgroundCopy;
    h[0x0B] = objRenderMode;
    h[0xDB] = gbiMoveWordS2DEX2;
    h[0xDD] = gbiLoadUCode;
    h[0xDE] = gbiDisplayList;
    h[0xDF] = gbiEndDisplayList;
    h[0xE0] = gbiNoOpExtended;
    h[0xE1] = gbiRDPHalf1;
    h[0xE2] = gbiSetOtherModeLowF3DEX2;
    h[0xE3] = gbiSetOtherModeHighF3DEX2;
    h[0xE4] = texRectOrHalf0;
    h[0xEF] = gbiSetOtherMode;
    h[0xF1] = gbiRDPHalf2;
    gbiInstallSegmentedImageHandlers(table);
    gbiSecondEncodingConstants(table);
    table.taskStartHook = gbiResetS2DEX2;
    table.loadUCodeHook = gbiResetS2DEX2;
}

} // namespace Lumara
