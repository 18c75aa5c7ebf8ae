// The S2DEX family's command table (the first encoding's two-dimensional microcode): backgrounds,
// object textures and render mode, list flow and the other modes.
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

// A texture rectangle only when an RDPHALF_1 (0xB4) follows; otherwise the command is RDPHALF_0,
// which does nothing, and the next command runs as usual.
void texRectOrHalf0(State* state, DisplayList** cursor) {
    if (gbiField(gbiCommand(cursor, 1).w0, 24, 8) == 0xB4) gbiTexRect(state, cursor);
}

} // namespace

void gbiSetupS2DEX(GBI& table) {
    auto& h = table.handlers;
    h[0x00] = gbiNoOpExtended;
    h[0x01] = gbiBackground1Cycle;
    h[0x02] = gbiBackgroundCopy;
    h[0x06] = gbiDisplayList;
    h[0xAF] = gbiLoadUCode;
    h[0xB1] = objRenderMode;
    h[0xB3] = gbiRDPHalf2;
    h[0xB4] = gbiRDPHalf1;
    h[0xB8] = gbiEndDisplayList;
    h[0xB9] = gbiSetOtherModeLowF3D;
    h[0xBA] = gbiSetOtherModeHighF3D;
    h[0xBC] = gbiMoveWordS2DEX;
    for (uint32_t opcode = 0xC1; opcode <= 0xC4; opcode++) h[opcode] = gbiObjectLoadTexture;
    h[0xE4] = texRectOrHalf0;
    gbiInstallSegmentedImageHandlers(table);
    gbiFirstEncodingConstants(table);
    table.taskStartHook = gbiResetS2DEX;
    table.loadUCodeHook = nullptr;
}

} // namespace Lumara
