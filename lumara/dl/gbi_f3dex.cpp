// The F3DEX family's command table (the first encoding with vertex slots counted in twos, two
// triangles per command, a depth branch, vertex edits and in-list microcode switches).
#include "lumara/dl/gbi.h"
#include "lumara/dl/gbi_fields.h"
#include "lumara/dl/gbi_shared_handlers.h"
#include "lumara/dl/rsp.h"
#include "lumara/dl/state.h"

namespace Lumara {

namespace {

// Vertex slots are stored doubled, seven bits each.
void triangleOf(State* state, uint32_t w) {
    // Starting each field one bit above its byte boundary halves the stored value: w = 0x00020406
    // gives slots 1, 2 and 3.
    state->rsp->drawTriangle(gbiField(w, 17, 7), gbiField(w, 9, 7), gbiField(w, 1, 7));
}

void vertices(State* state, DisplayList** cursor) {
    const DisplayList& c = gbiCommand(cursor);
    // The count is taken as stored, without the plus one of the F3D form: w0 = 0x04041000 loads 4
    // vertices starting at slot 2.
    state->rsp->loadVertices(c.w1, gbiField(c.w0, 10, 6), gbiField(c.w0, 17, 7));
}

void branchZ(State* state, DisplayList** cursor) {
    const DisplayList& c = gbiCommand(cursor);
    // An earlier 0xB4 command must have put the branch target into rdpHalf1. The cursor goes along
    // so that the RSP can redirect the walk.
    state->rsp->branchZ(state->rdpHalf1, static_cast<uint16_t>(gbiField(c.w0, 1, 11)), c.w1, cursor);
}

void triangle1(State* state, DisplayList** cursor) {
    triangleOf(state, gbiCommand(cursor).w1);
}

void triangle2(State* state, DisplayList** cursor) {
    triangleOf(state, gbiCommand(cursor).w0);
    triangleOf(state, gbiCommand(cursor).w1);
}

void modifyVertex(State* state, DisplayList** cursor) {
    const DisplayList& c = gbiCommand(cursor);
    // The slot is doubled here too, but the byte at bit 16 is passed on unhalved.
    state->rsp->modifyVertex(static_cast<uint16_t>(gbiField(c.w0, 1, 15)),
                             static_cast<uint16_t>(gbiField(c.w0, 16, 8)), c.w1);
}

void quadrangle(State* state, DisplayList** cursor) {
    const uint32_t w1 = gbiCommand(cursor).w1;
    // The quad is split along the diagonal from its first to its third corner: 0x00020406 draws 0,
    // 1, 2 and then 0, 2, 3.
    state->rsp->drawTriangle(gbiField(w1, 25, 7), gbiField(w1, 17, 7), gbiField(w1, 9, 7));
    state->rsp->drawTriangle(gbiField(w1, 25, 7), gbiField(w1, 9, 7), gbiField(w1, 1, 7));
}

} // namespace

void gbiSetupF3DEX(GBI& table) {
    auto& h = table.handlers;
    h[0x00] = gbiNoOpExtended;
    h[0x01] = gbiMatrixF3D;
    h[0x03] = gbiMoveMemF3D;
    h[0x04] = vertices;
    h[0x06] = gbiDisplayList;
    h[0x09] = gbiNoOp;
    h[0xAF] = gbiLoadUCode;
    h[0xB0] = branchZ;
    h[0xB1] = triangle2;
    h[0xB2] = modifyVertex;
    h[0xB3] = gbiRDPHalf2;
    h[0xB4] = gbiRDPHalf1;
    h[0xB5] = quadrangle;
    h[0xB6] = gbiClearGeometryMode;
    h[0xB7] = gbiSetGeometryMode;
    h[0xB8] = gbiEndDisplayList;
    h[0xB9] = gbiSetOtherModeLowF3D;
    h[0xBA] = gbiSetOtherModeHighF3D;
    h[0xBB] = gbiTextureF3D;
    h[0xBC] = gbiMoveWordF3D;
    h[0xBD] = gbiPopMatrixF3D;
    h[0xBE] = gbiNoOp;
    h[0xBF] = triangle1;
    h[0xC0] = gbiNoOp;
    // Has to come after gbiInstallRDPHandlers, which fills the same three image slots; identifyGBI
    // keeps that order.
    gbiInstallSegmentedImageHandlers(table);
    gbiFirstEncodingConstants(table);
    table.taskStartHook = gbiResetF3D;
    // Entering this microcode in mid-list runs the same reset as a task start; plain F3D leaves
    // this hook null.
    table.loadUCodeHook = gbiResetF3D;
}

} // namespace Lumara
