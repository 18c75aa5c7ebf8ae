// The move-memory and move-word commands of both encodings: one command each that reaches viewport,
// lights, look-at, forced matrices, segments, fog, clip ratios and single vertex or matrix words by an
// index. Indices outside the lists do nothing.
#include "lumara/dl/gbi_fields.h"
#include "lumara/dl/gbi_shared_handlers.h"
#include "lumara/dl/rsp.h"
#include "lumara/dl/state.h"

namespace Lumara {

namespace {

void setClipRatio(RSP& rsp, uint32_t offset, uint32_t value) {
    rsp.setClipRatio(gbiByte((offset - 4u) / 8u), static_cast<int16_t>(value & 0xFFFF));
}

void setFog(RSP& rsp, uint32_t value) {
    rsp.setFog(static_cast<int16_t>(gbiField(value, 16, 16)), static_cast<int16_t>(gbiField(value, 0, 16)));
}

} // namespace

void gbiMoveMemF3D(State* state, DisplayList** cursor) {
    const DisplayList& c = gbiCommand(cursor);
    RSP& rsp = *state->rsp;
    const uint32_t index = gbiField(c.w0, 16, 8);
    switch (index) {
    case 0x80:
        rsp.setViewportFromCommand(c.w1);
        break;
    case 0x82:
        rsp.setLookAt(1, c.w1);
        break;
    case 0x84:
        rsp.setLookAt(0, c.w1);
        break;
    case 0x86:
    case 0x88:
    case 0x8A:
    case 0x8C:
    case 0x8E:
    case 0x90:
    case 0x92:
    case 0x94:
        rsp.setLight(gbiByte((index - 0x86) / 2), c.w1);
        break;
    case 0x9E:
        // A forced matrix comes as four move-memory commands: the first names it whole, so the other
        // three are skipped.
        rsp.forceMatrix(c.w1);
        gbiConsume(cursor, 3);
        break;
    default:
        break;
    }
}

void gbiMoveMemF3DEX2(State* state, DisplayList** cursor) {
    const DisplayList& c = gbiCommand(cursor);
    RSP& rsp = *state->rsp;
    switch (gbiField(c.w0, 0, 8)) {
    case 8:
        rsp.setViewportFromCommand(c.w1);
        break;
    case 10: {
        // One record area: two look-at records, then the lights, 24 bytes apart.
        const uint8_t offset = gbiByte(gbiField(c.w0, 8, 8) * 8);
        const uint8_t record = offset / 24;
        if ((offset & 0xF0) < 0x30) {
            rsp.setLookAt(record, c.w1);
        } else {
            rsp.setLight(gbiByte(record - 2), c.w1);
        }
        break;
    }
    case 14:
        rsp.forceMatrix(c.w1);
        break;
    default:
        break;
    }
}

void gbiMoveWordF3D(State* state, DisplayList** cursor) {
    const DisplayList& c = gbiCommand(cursor);
    RSP& rsp = *state->rsp;
    const uint32_t offset = gbiField(c.w0, 8, 16);
    switch (gbiField(c.w0, 0, 8)) {
    case 2:
        rsp.setLightCount(gbiByte(gbiByte(c.w1 >> 5) - 1));
        break;
    case 4:
        setClipRatio(rsp, offset, c.w1);
        break;
    case 6:
        rsp.setSegment(gbiField(c.w0, 10, 4), c.w1);
        break;
    case 8:
        setFog(rsp, c.w1);
        break;
    case 10:
        rsp.setLightColor(gbiByte(offset >> 5), c.w1);
        break;
    case 12:
        rsp.modifyVertex(static_cast<uint16_t>(offset / 40), static_cast<uint16_t>(offset % 40), c.w1);
        break;
    default:
        break;
    }
}

void gbiMoveWordF3DEX2(State* state, DisplayList** cursor) {
    const DisplayList& c = gbiCommand(cursor);
    RSP& rsp = *state->rsp;
    const uint32_t offset = gbiField(c.w0, 0, 16);
    switch (gbiField(c.w0, 16, 8)) {
    case 0:
        rsp.insertMatrix(offset, c.w1);
        break;
    case 2:
        rsp.setLightCount(gbiByte(c.w1 / 24));
        break;
    case 4:
        setClipRatio(rsp, offset, c.w1);
        break;
    case 6:
        rsp.setSegment(gbiField(c.w0, 2, 4), c.w1);
        break;
    case 8:
        setFog(rsp, c.w1);
        break;
    case 10:
        rsp.setLightColor(gbiByte(offset / 24), c.w1);
        break;
    case 12:
        rsp.setModelViewProjChanged(c.w1 == 0);
        break;
    default:
        break; // 14, perspective normalisation, has no effect here
    }
}

// The two-dimensional microcodes have no fog word: index 8 is theirs to ignore.
void gbiMoveWordS2DEX(State* state, DisplayList** cursor) {
    if (gbiField(gbiCommand(cursor).w0, 0, 8) == 8) return;
    gbiMoveWordF3D(state, cursor);
}

void gbiMoveWordS2DEX2(State* state, DisplayList** cursor) {
    if (gbiField(gbiCommand(cursor).w0, 16, 8) == 8) return;
    gbiMoveWordF3DEX2(state, cursor);
}

} // namespace Lumara
