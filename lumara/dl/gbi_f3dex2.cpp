// The F3DEX2 family's command table (the second encoding) and its two relatives that change one slot:
// F3DZEX2 branches on clip-space w instead of depth, L3DEX2 keeps the table as it is.
#include "lumara/dl/display_list_processor.h"
#include "lumara/dl/gbi.h"
#include "lumara/dl/gbi_fields.h"
#include "lumara/dl/gbi_shared_handlers.h"
#include "lumara/dl/rsp.h"
#include "lumara/dl/state.h"

namespace Lumara {

namespace {

void triangleOf(State* state, uint32_t w) {
    state->rsp->drawTriangle(gbiField(w, 17, 7), gbiField(w, 9, 7), gbiField(w, 1, 7));
}

// w0[1:7] is the end of the slot range, w0[12:8] the count; a range that starts below slot 0 wraps
// and the vertex load refuses it.
void vertices(State* state, DisplayList** cursor) {
    const DisplayList& c = gbiCommand(cursor);
    const uint32_t count = gbiField(c.w0, 12, 8);
    state->rsp->loadVertices(c.w1, count, gbiField(c.w0, 1, 7) - count);
}

void modifyVertex(State* state, DisplayList** cursor) {
    const DisplayList& c = gbiCommand(cursor);
    state->rsp->modifyVertex(static_cast<uint16_t>(gbiField(c.w0, 1, 15)),
                             static_cast<uint16_t>(gbiField(c.w0, 16, 8)), c.w1);
}

void branchZ(State* state, DisplayList** cursor) {
    const DisplayList& c = gbiCommand(cursor);
    state->rsp->branchZ(state->rdpHalf1, static_cast<uint16_t>(gbiField(c.w0, 1, 11)), c.w1, cursor);
}

void branchW(State* state, DisplayList** cursor) {
    const DisplayList& c = gbiCommand(cursor);
    state->rsp->branchW(state->rdpHalf1, static_cast<uint16_t>(gbiField(c.w0, 1, 7)), c.w1, cursor);
}

void triangle1(State* state, DisplayList** cursor) {
    triangleOf(state, gbiCommand(cursor).w0);
}

void triangle2(State* state, DisplayList** cursor) {
    triangleOf(state, gbiCommand(cursor).w0);
    triangleOf(state, gbiCommand(cursor).w1);
}

// Only the H builds compute the combined matrix on request.
void special1(State* state, DisplayList** cursor) {
    const GBI* current = state->ext.dlProcessor->currentGBI;
    if (gbiField(gbiCommand(cursor).w0, 0, 8) == 1 && current != nullptr && current->hBuild != 0) {
        state->rsp->computeModelViewProj();
    }
}

void texture(State* state, DisplayList** cursor) {
    const DisplayList& c = gbiCommand(cursor);
    state->rsp->setTexture(
        static_cast<uint8_t>(gbiField(c.w0, 8, 3)), static_cast<uint8_t>(gbiField(c.w0, 11, 3)),
        static_cast<uint8_t>(gbiField(c.w0, 1, 7)), static_cast<uint16_t>(gbiField(c.w1, 16, 16)),
        static_cast<uint16_t>(gbiField(c.w1, 0, 16)));
}

// w1 is the size of the popped levels in bytes.
void popMatrix(State* state, DisplayList** cursor) {
    state->rsp->popMatrix(gbiCommand(cursor).w1 / 64);
}

void geometryMode(State* state, DisplayList** cursor) {
    const DisplayList& c = gbiCommand(cursor);
    state->rsp->modifyGeometryMode(gbiField(c.w0, 0, 24), c.w1);
}

// This encoding stores "no push" as set: the RSP's push bit turns it back.
void matrix(State* state, DisplayList** cursor) {
    const DisplayList& c = gbiCommand(cursor);
    state->rsp->setMatrix(c.w1, static_cast<uint8_t>(gbiField(c.w0, 0, 8) ^ state->rsp->pushFlag));
}

} // namespace

void gbiSetupF3DEX2(GBI& table) {
    auto& h = table.handlers;
    h[0x00] = gbiNoOp;
    h[0x01] = vertices;
    h[0x02] = modifyVertex;
    h[0x03] = gbiNoOp;
    h[0x04] = branchZ;
    h[0x05] = triangle1;
    h[0x06] = triangle2;
    h[0x07] = triangle2;
    h[0x08] = gbiNoOp;
    h[0xD5] = special1;
    h[0xD6] = gbiNoOp;
    h[0xD7] = texture;
    h[0xD8] = popMatrix;
    h[0xD9] = geometryMode;
    h[0xDA] = matrix;
    h[0xDB] = gbiMoveWordF3DEX2;
    h[0xDC] = gbiMoveMemF3DEX2;
    h[0xDD] = gbiLoadUCode;
    h[0xDE] = gbiDisplayList;
    h[0xDF] = gbiEndDisplayList;
    h[0xE0] = gbiNoOpExtended;
    h[0xE1] = gbiRDPHalf1;
    h[0xE2] = gbiSetOtherModeLowF3DEX2;
    h[0xE3] = gbiSetOtherModeHighF3DEX2;
    h[0xEF] = gbiSetOtherMode;
    h[0xF1] = gbiRDPHalf2;
    gbiInstallSegmentedImageHandlers(table);
    gbiSecondEncodingConstants(table);
    table.taskStartHook = gbiResetF3DEX2;
    table.loadUCodeHook = gbiResetF3DEX2;
}

void gbiSetupF3DZEX2(GBI& table) {
    gbiSetupF3DEX2(table);
    table.handlers[0x04] = branchW;
}

// The line microcode's lines (0x08) draw nothing, as in F3DEX2; its table is F3DEX2's.
void gbiSetupL3DEX2(GBI& table) {
    gbiSetupF3DEX2(table);
}

} // namespace Lumara
