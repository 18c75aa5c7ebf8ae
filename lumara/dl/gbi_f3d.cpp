// The F3D family's command table (the first encoding) and the builds that change single slots of it:
// GE007 (four triangles per command, move-word at 0xBD), PD (vertices with coloured indices) and Wave
// Race (vertex slots counted in fives, its own RDP half-word slots).
#include "lumara/dl/gbi.h"
#include "lumara/dl/gbi_fields.h"
#include "lumara/dl/gbi_shared_handlers.h"
#include "lumara/dl/rsp.h"
#include "lumara/dl/state.h"

namespace Lumara {

namespace {

// F3D names a vertex by its offset in the vertex buffer, ten bytes per slot (five in Wave Race).
template <uint32_t Scale> void triangle1(State* state, DisplayList** cursor) {
    const uint32_t w1 = gbiCommand(cursor).w1;
    state->rsp->drawTriangle(gbiField(w1, 16, 8) / Scale, gbiField(w1, 8, 8) / Scale,
                             gbiField(w1, 0, 8) / Scale);
}

template <uint32_t Scale> void quadrangle(State* state, DisplayList** cursor) {
    const uint32_t w1 = gbiCommand(cursor).w1;
    const uint32_t a = gbiField(w1, 24, 8) / Scale;
    const uint32_t b = gbiField(w1, 16, 8) / Scale;
    const uint32_t c = gbiField(w1, 8, 8) / Scale;
    const uint32_t d = gbiField(w1, 0, 8) / Scale;
    state->rsp->drawTriangle(a, b, c);
    state->rsp->drawTriangle(a, c, d);
}

void vertices(State* state, DisplayList** cursor) {
    const DisplayList& c = gbiCommand(cursor);
    state->rsp->loadVertices(c.w1, gbiField(c.w0, 20, 4) + 1, gbiField(c.w0, 16, 4));
}

// Up to four triangles: a vertex pair per byte of w1 and the third vertex per nibble of w0.
void triangle4(State* state, DisplayList** cursor) {
    uint32_t a = gbiCommand(cursor).w1;
    uint32_t b = gbiCommand(cursor).w0;
    if (a == 0) return;
    while (true) {
        state->rsp->drawTriangle(a & 0xF, (a >> 4) & 0xF, b & 0xF);
        if (a < 256) return;
        a >>= 8;
        b >>= 4;
    }
}

void indexedColorVertices(State* state, DisplayList** cursor) {
    const DisplayList& c = gbiCommand(cursor);
    state->rsp->loadIndexedColorVertices(c.w1, gbiField(c.w0, 20, 4) + 1, gbiField(c.w0, 16, 4));
}

void vertexColorBase(State* state, DisplayList** cursor) {
    state->rsp->setVertexColorAddress(gbiCommand(cursor).w1);
}

void verticesWaveRace(State* state, DisplayList** cursor) {
    const DisplayList& c = gbiCommand(cursor);
    state->rsp->loadVertices(c.w1, gbiField(c.w0, 9, 7), gbiField(c.w0, 16, 8) / 5);
}

void triangle2WaveRace(State* state, DisplayList** cursor) {
    const DisplayList& c = gbiCommand(cursor);
    for (const uint32_t w : {c.w0, c.w1}) {
        state->rsp->drawTriangle(gbiField(w, 16, 8) / 5, gbiField(w, 8, 8) / 5, gbiField(w, 0, 8) / 5);
    }
}

} // namespace

void gbiSetupF3D(GBI& table) {
    auto& h = table.handlers;
    h[0x00] = gbiNoOpExtended;
    h[0x01] = gbiMatrixF3D;
    h[0x03] = gbiMoveMemF3D;
    h[0x04] = vertices;
    h[0x06] = gbiDisplayList;
    h[0x09] = gbiNoOp;
    h[0xB3] = gbiRDPHalf2;
    h[0xB4] = gbiRDPHalf1;
    h[0xB5] = quadrangle<10>;
    h[0xB6] = gbiClearGeometryMode;
    h[0xB7] = gbiSetGeometryMode;
    h[0xB8] = gbiEndDisplayList;
    h[0xB9] = gbiSetOtherModeLowF3D;
    h[0xBA] = gbiSetOtherModeHighF3D;
    h[0xBB] = gbiTextureF3D;
    h[0xBC] = gbiMoveWordF3D;
    h[0xBD] = gbiPopMatrixF3D;
    h[0xBE] = gbiNoOp;
    h[0xBF] = triangle1<10>;
    h[0xC0] = gbiNoOp;
    gbiInstallSegmentedImageHandlers(table);
    gbiFirstEncodingConstants(table);
    table.taskStartHook = gbiResetF3D;
    table.loadUCodeHook = nullptr;
}

void gbiSetupF3DGE007(GBI& table) {
    gbiSetupF3D(table);
    table.handlers[0xB1] = triangle4;
    table.handlers[0xBD] = gbiMoveWordF3D;
}

void gbiSetupF3DPD(GBI& table) {
    gbiSetupF3D(table);
    table.handlers[0x04] = indexedColorVertices;
    table.handlers[0x07] = vertexColorBase;
    table.handlers[0xB1] = triangle4;
}

void gbiSetupF3DWaveRace(GBI& table) {
    gbiSetupF3D(table);
    auto& h = table.handlers;
    h[0x04] = verticesWaveRace;
    h[0xB1] = triangle2WaveRace;
    h[0xB2] = gbiRDPHalf2;
    h[0xB3] = gbiRDPHalf1;
    h[0xB4] = nullptr;
    h[0xB5] = quadrangle<5>;
    h[0xBF] = triangle1<5>;
}

} // namespace Lumara
